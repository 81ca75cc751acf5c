/*
 * Implements the capture window and its helpers. The frozen picture comes from a grabber's result
 * or from GrabDesktop, ScreenPicture cuts it to one screen, and Tfrm_Capture shows it full screen.
 * Mouse events feed Selection, which holds the rectangle and its handles; paintEvent draws them,
 * and the info panel follows the pointer. A left double click inside the selection scales it to
 * the picture's device pixels, writes that piece to TargetFile and accepts. Escape, a final right
 * press or a write error rejects.
 */
#include "collect/U_Capture.h"

#include "collect/CollectTexts.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

QString CaptureFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // When no runtime folder is known, the app's local data folder is used instead.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(u"PintaroUserImg.jpg"_s);
}

QString WriteCaptureFile(const QImage &picture, const QString &path)
{
    // A fresh file, so that no earlier file's mode or link is followed.
    QFile::remove(path);
    QFile file(path);
    // NewOnly fails if a file appears at the path between the removal and the open, so an existing
    // file is never written through; the new file gets owner read and write only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    if (!picture.save(&file, "JPG")) {
        file.remove();
        // A failed encode leaves no partial file and reports "JPEG" as its error.
        return u"JPEG"_s;
    }
    if (!file.flush())
        return file.errorString();
    return {};
}

QPixmap GrabDesktop()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0) : QPixmap();
}

QPixmap DesktopPicture(const TScreenPicture &outcome, QString *why)
{
    QImage image;
    if (outcome.Result != TScreenPicture::Picture) {
        *why = outcome.Error;
        return {};
    }
    if (!outcome.File.isEmpty()) {
        image.load(outcome.File);
        if (image.isNull())
            *why = u"the picture file cannot be read: "_s + outcome.File;
    } else if (outcome.Width > 0 && outcome.Height > 0
        && outcome.Pixels.size() == qsizetype(outcome.Width) * outcome.Height * 4) {
        // The byte count must be width × height × 4, one 32-bit pixel each, so 1920 × 1080 needs
        // 8294400 bytes. copy() gives the image its own pixels, because the wrapped buffer belongs
        // to outcome.
        image = QImage(reinterpret_cast<const uchar *>(outcome.Pixels.constData()), outcome.Width,
            outcome.Height, qsizetype(outcome.Width) * 4, QImage::Format_RGB32)
                    .copy();
    } else {
        *why = u"an empty picture"_s;
    }
    if (image.isNull())
        return {};
    QPixmap picture = QPixmap::fromImage(std::move(image));
    // Tagged with the primary screen's pixel ratio, so the picture draws at logical size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        picture.setDevicePixelRatio(screen->devicePixelRatio());
    return picture;
}

QPixmap ScreenPicture(const QPixmap &desktopPicture, const QScreen *screen)
{
    // One screen: the picture is that screen.
    if (!screen || desktopPicture.isNull() || screen->virtualSiblings().size() < 2)
        return desktopPicture;
    const QRect piece = ScreenPieceOfDesktop(
        desktopPicture.size(), screen->virtualGeometry(), screen->geometry());
    // An empty piece falls back to the whole picture.
    if (piece.isEmpty())
        return desktopPicture;
    QPixmap picture = desktopPicture.copy(piece);
    picture.setDevicePixelRatio(screen->devicePixelRatio());
    return picture;
}

Tfrm_Capture::Tfrm_Capture(int languageType, QPixmap screen, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , TargetFile(CaptureFilePath())
    , m_language(languageType)
    , m_screen(screen.isNull() ? GrabDesktop() : std::move(screen))
{
    setFont(WindowFont());
    setMouseTracking(true);
    InfoPanel = new QLabel(this);
    InfoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    InfoPanel->setAutoFillBackground(true);
    QPalette p = InfoPanel->palette();
    p.setColor(QPalette::Window, QColor(0xFA, 0xF0, 0xAB));
    InfoPanel->setPalette(p);
    InfoPanel->setMargin(4);
    InfoPanel->setMouseTracking(true);
    // Mouse events pass through the panel to the dialog, so a selection can start under it.
    InfoPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    InfoPanel->move(5, 5);
    UpdatePanel({ 0, 0 });
    const qreal ratio = m_screen.devicePixelRatio();
    // Sized in logical pixels: a 3840 × 2160 picture at ratio 2 gives a 1920 × 1080 window.
    resize(QSize(int(m_screen.width() / ratio), int(m_screen.height() / ratio)));
    setWindowState(Qt::WindowFullScreen);
}

void Tfrm_Capture::UpdatePanel(QPoint p)
{
    const auto line = [this](const TBiText &text) { return text.For(m_language); };
    InfoPanel->setText(line(ct::CaptureLine1) + u'\n' + line(ct::CaptureLine2) + u'\n'
        + line(ct::CaptureLine3) + u'\n' + line(ct::CaptureLine4) + QString::number(p.x()) + u','
        + QString::number(p.y()) + u'\n' + line(ct::CaptureLine5));
    InfoPanel->adjustSize();
    InfoPanel->resize(std::max(156, InfoPanel->width()), std::max(140, InfoPanel->height()));
    // When the pointer enters the panel, the panel moves sideways, staying 5 pixels from the top,
    // so it does not cover the point.
    if (InfoPanel->geometry().contains(p))
        InfoPanel->move(PanelLeftAfterHover(InfoPanel->x(), width()), 5);
}

void Tfrm_Capture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_screen);
    const TCaptureSelection &s = Selection;
    if (!s.Drawing && !s.Fixed)
        return;
    const QRect area
        = QRect(QPoint(s.SelLeft, s.SelTop), QPoint(s.SelRight, s.SelBottom)).normalized();
    // The outline in the colour opposite to the picture under it.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    if (!s.Fixed)
        return;
    // Handles are drawn only for a fixed selection: eight 7 × 7 squares, each offset by
    // HandleReach from its handle point.
    for (int handle = 1; handle <= 8; ++handle) {
        const QPoint h = s.HandlePoint(handle);
        painter.fillRect(QRect(h.x() - TCaptureSelection::HandleReach,
                             h.y() - TCaptureSelection::HandleReach, 7, 7),
            Qt::white);
    }
}

void Tfrm_Capture::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // When RightPress returns true the whole capture is cancelled; otherwise only a redraw
        // follows.
        if (Selection.RightPress())
            reject();
        update();
        return;
    }
    if (event->button() == Qt::LeftButton)
        Selection.LeftPress(p);
    update();
}

void Tfrm_Capture::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    Selection.MouseMove(p);
    // The cursor shape changes only while no button is held; shapes must stay in the order of the
    // values CursorAt returns.
    if (!Selection.ButtonDown) {
        static const Qt::CursorShape shapes[] = { Qt::ArrowCursor, Qt::SizeFDiagCursor,
            Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SizeAllCursor };
        setCursor(shapes[int(Selection.CursorAt(p))]);
    }
    UpdatePanel(p);
    update();
}

void Tfrm_Capture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Selection.Release();
    update();
}

void Tfrm_Capture::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        CaptureAt(event->position().toPoint());
}

bool Tfrm_Capture::CaptureAt(QPoint p)
{
    if (!Selection.CanCapture(p))
        return false;
    const qreal ratio = m_screen.devicePixelRatio();
    const QRect area = Selection.Area();
    // Selection works in logical pixels and the picture in device pixels: an area at (10, 20) of
    // 100 × 50 at ratio 1.5 becomes (15, 30) of 150 × 75.
    const QRect pixels(qRound(area.x() * ratio), qRound(area.y() * ratio),
        qRound(area.width() * ratio), qRound(area.height() * ratio));
    const QImage picture = m_screen.copy(pixels).toImage();
    const QString error = WriteCaptureFile(picture, TargetFile);
    if (!error.isEmpty()) {
        Ui().ShowNotice(
            ct::CaptureNotWritten.For(m_language) + TargetFile + u" ("_s + error + u')');
        reject();
        return false;
    }
    PictureFile = TargetFile;
    accept();
    return true;
}

void Tfrm_Capture::keyPressEvent(QKeyEvent *event)
{
    // Other keys are ignored, because QDialog's own key handling is not called.
    if (event->key() == Qt::Key_Escape)
        reject();
}

} // namespace pintaro
