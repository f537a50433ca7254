#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace murmela {

class DesktopShortcutOffer;

// The offer of a desktop shortcut that runs the toggle command, with its one button: add it, or
// once made, name its key and remove it. What a press could not do is said below. Hidden where
// nothing is offered.
class DesktopShortcutOfferView final : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopShortcutOfferView(DesktopShortcutOffer *offer = nullptr, QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }

private:
    void refresh();

    DesktopShortcutOffer &m_offer;
    QLabel *m_text;
    QPushButton *m_button;
    QLabel *m_outcome;
};

} // namespace murmela
