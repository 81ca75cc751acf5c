#pragma once

// Pictures of the program, drawn at run time so no image files are needed.

#include <QtGui/QIcon>
#include <QtGui/QPixmap>

namespace pintaro {

// The round "i" picture of notices.
QPixmap InfoPicture(int size);

// The tray icon: 0 not signed in (grey), 1 signed in (blue); the connecting
// animation runs through ConnectingFrameCount() frames.
QIcon StatusIcon(int index);
int ConnectingFrameCount();
QIcon ConnectingIcon(int frame);

// The banner across the top of the login window.
QPixmap BannerPicture(const QSize &size);

} // namespace pintaro
