#pragma once

#include <QFrame>
#include <QString>

namespace mevo {

// A captioned group panel: a rounded frame with its caption in a band across the top.
// It holds no controls; the controls drawn over it belong to the window.
class CaptionPanel : public QFrame {
    Q_OBJECT
public:
    explicit CaptionPanel(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

} // namespace mevo
