#pragma once

// Small controls of the collect dialog: the underlined links that change
// colour under the mouse, and the picture area whose picture the mouse
// drags around.

#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#include <functional>

namespace pintaro {

inline constexpr QRgb LabelColour = 0x003366;
inline constexpr QRgb HoverColour = 0x0066CC;
inline constexpr QRgb PanelColour = 0xA7C7F6;
inline constexpr QRgb GridHoverColour = 0x6699CC;

class TLinkLabel : public QLabel
{
public:
    explicit TLinkLabel(QWidget *parent = nullptr, bool underlined = true);
    std::function<void()> OnClick;
    void Click()
    {
        if (OnClick && isEnabled())
            OnClick();
    }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Reached with Tab like a button: Enter or Space follow the link, and a
    // dotted frame shows where the keyboard is.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void SetColour(QRgb colour);
};

class TPictureArea : public QWidget
{
public:
    static constexpr int AreaWidth = 564;
    static constexpr int AreaHeight = 209;

    explicit TPictureArea(QWidget *parent = nullptr);
    void SetPicture(const QPixmap &picture);
    const QPixmap &Picture() const { return m_picture; }
    QPoint Offset() const { return m_offset; }
    // Moves the picture, kept inside the area: a picture smaller than the
    // area sticks to its top-left corner.
    void MoveBy(QPoint delta);
    QSize sizeHint() const override { return { AreaWidth, AreaHeight }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    QPoint m_offset;
    QPoint m_dragFrom;
};

} // namespace pintaro
