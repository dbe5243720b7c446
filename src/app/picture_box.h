#pragma once

#include <QFrame>
#include <QImage>

namespace mevo {

// A picture box: a white surface that keeps its drawing between repaints (the picture it
// was given is painted at its top-left corner) and can take the keyboard focus.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    void clearPicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// The oval placement handle shown over the preview.
class HandleShape : public QWidget {
    Q_OBJECT
public:
    explicit HandleShape(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mevo
