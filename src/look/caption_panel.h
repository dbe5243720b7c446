#pragma once

#include "look/skins.h"

#include <QFrame>
#include <QString>

namespace mevo {

// A captioned group panel: a rounded frame with its caption in a band across the top, in
// the colours of a skin. Its controls are its children or lie over it.
class CaptionPanel : public QFrame {
    Q_OBJECT
public:
    explicit CaptionPanel(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return caption_; }

    void setSkin(const Skin& skin);
    // The caption bar's height in pixels.
    int captionHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    Skin skin_;
};

} // namespace mevo
