#pragma once
// What the finder checks before its dialog opens, and the words it shows
// when a check fails, alike in every face.

// Starts the sockets library for the program's whole run and makes sure an
// IPv4 datagram socket can be had.
bool SocketsAvailable();

constexpr const char* SocketsFailedText = "Windows sockets initialization failed.";
// The finder's port is held by another program (a second cavrel, often).
constexpr const char* BindErrorText = "Error unable to bind to socket is Cavrel already open?";
