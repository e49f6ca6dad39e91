// The program's icon and desktop identity.
#pragma once

#include <QIcon>

// The icon drawn in data/canny-edge.svg, at every size it was rendered at.
QIcon ProgramIcon();

// Gives the application its icon, which every window shows, and the name of
// its desktop entry, by which a desktop matches windows to the entry.
void SetProgramIdentity();
