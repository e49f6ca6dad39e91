/*
 * Builds the icon from the program's resources and hands it to the application together with the
 * desktop name, both derived from CANNY_APP_ID.
 */
#include "ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>

#ifndef CANNY_APP_ID
#define CANNY_APP_ID "canny-edge"
#endif

QIcon ProgramIcon() {
    // One folder per size, as in the icon theme: ":/icons/48x48/<id>.png".
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    // The folders are listed at run time, so another size needs no change here.
    for (const QString& size : sizes.entryList(QDir::Dirs))
        icon.addFile(sizes.filePath(size + QStringLiteral("/" CANNY_APP_ID ".png")));
    return icon;
}

void SetProgramIdentity() {
    QGuiApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral(CANNY_APP_ID));
}
