#pragma once
// The program's resources: its icon first (the one the shell shows), then
// the buttons' pictures.

#define IconTessard 1
#define IconConnect 2
#define IconSave 3
#define IconFind 4
#define IconReset 5
#define IconLastCommand 6
#define IconRead 7
#define IconReadLast 8
