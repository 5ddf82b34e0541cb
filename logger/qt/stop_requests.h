#pragma once
// Stop requests to the window's process (SIGTERM at logout, SIGHUP when its
// terminal closes, SIGINT from Ctrl-C) reach the window's event loop: a
// read in progress stops and gives the unit its logging back first, then
// the process ends as the signal would have ended it.

class LoggerWindow;

// Catches the requests for `window`; call once, after the application
// object exists. False when the signal pipe could not be made.
bool PassStopRequestsTo(LoggerWindow& window);
