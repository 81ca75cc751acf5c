#pragma once

// The capture tool: a frozen full-screen picture of the desktop on which
// the user drags a rectangle, adjusts it with its handles and double-clicks
// inside it to keep that piece as a JPEG file.

#include "collect/CaptureSelection.h"
#include "platform/ScreenGrab.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>

class QLabel;
class QScreen;

namespace pintaro {

// Where the capture is written: the user's runtime folder (private to him),
// always the same name, overwritten by each capture.
QString CaptureFilePath();
// Writes the picture as JPEG readable and writable by the user only; the
// error text, empty on success.
QString WriteCaptureFile(const QImage &picture, const QString &path);
// The desktop as a picture; a null one where the screen cannot be read.
QPixmap GrabDesktop();
// The picture a grabber handed back (pixels or a file), at the screen's
// pixel ratio; a null one with the reason in why otherwise.
QPixmap DesktopPicture(const TScreenPicture &outcome, QString *why);
// The piece of the desktop's picture that shows the screen, at that
// screen's pixel ratio; the whole picture on a desktop of one screen.
QPixmap ScreenPicture(const QPixmap &desktopPicture, const QScreen *screen);

class Tfrm_Capture : public QDialog
{
    Q_OBJECT
public:
    // screen: the frozen picture; the desktop's when null.
    explicit Tfrm_Capture(int languageType, QPixmap screen = {}, QWidget *parent = nullptr);

    TCaptureSelection Selection;
    QLabel *InfoPanel = nullptr;
    // After an accepted run: the file the picture went to.
    QString PictureFile;
    // The file name used; CaptureFilePath() unless a test says otherwise.
    QString TargetFile;

    const QPixmap &Screen() const { return m_screen; }
    // Saves the selection (a double click inside it); false when it did not.
    bool CaptureAt(QPoint p);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdatePanel(QPoint p);
    int m_language;
    QPixmap m_screen;
};

} // namespace pintaro
