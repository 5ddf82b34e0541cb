#pragma once
// The sockets library's start and release, counted: one start per
// UnitConnect, one release per UnitDisconnect or failed connection. A test
// can make the next starts fail and can read how many starts are not yet
// released.

bool SocketsStart();
void SocketsRelease();

int SocketsStartedCount();
void SetSocketsStartFails(bool fails);
