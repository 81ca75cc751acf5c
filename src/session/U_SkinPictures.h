#pragma once

// The pictures of the floating window's three skins, its menu and the quick
// launch panel, drawn at run time at the screen's pixel ratio so they stay
// sharp at any scale.

#include <QtGui/QIcon>
#include <QtGui/QPixmap>

namespace pintaro {

enum class TSkinButton { Collect, Recommend, Note, Reminder, Minimise };

// One button of a skin, in its normal or hover look. caption: the word
// under the picture (skin 1 only).
QPixmap SkinButtonPicture(int skin, TSkinButton button, bool hover, const QSize &size,
    const QString &caption, qreal ratio);

// The whole window's background of a skin.
QPixmap SkinBackground(int skin, const QSize &size, qreal ratio);

// The two drag handles of skin 1.
QPixmap DragHandlePicture(const QSize &size, qreal ratio);

// The menu's pictures, by the menu's image index (0 upload ... 11 collect;
// 12, the settings gear, is the quick launch panel's).
QIcon MenuIcon(int index);

// The close button of the quick launch panel: 0 normal, 1 hover, 2 pressed.
QPixmap ClosePicture(int state, int size, qreal ratio);

// The grid and the pictures of the collect button's glyphs for other windows.
QPixmap GlyphPicture(TSkinButton button, int size, const QColor &color, qreal ratio);

} // namespace pintaro
