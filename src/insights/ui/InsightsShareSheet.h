#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QUrl>

#include "insights/records/InsightsSummary.h"
#include "insights/share/InsightsShareLinks.h"

class QLabel;
class QTabWidget;

namespace murmela {

class Pasteboard;

// One share card's picture: "Murmela" in the accent, the title, the big value and the subtitle
// centred on a rounded panel with a transparent margin of 8. Drawn with QPainter.
class InsightsShareCard final : public QWidget
{
    Q_OBJECT

public:
    struct Content
    {
        QString title;
        QString value;
        std::optional<QString> subtitle;
    };

    InsightsShareCard(Content content, const QColor &accent, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    // The card at 360 × 200 points rendered at scale 2: 720 × 400 pixels, the margin transparent.
    QImage renderImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintCard(QPainter &painter, const QRectF &bounds) const;

    Content m_content;
    QColor m_accent;
};

// The share sheet: the four cards as tabs, posting to X, sharing the hub's insights page on
// LinkedIn (the post text copied first), copying the card as an image, and closing. Works on a
// copy of the summary taken when it opens.
class InsightsShareSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Environment
    {
        // The desktop's clipboard; none: nothing is copied.
        Pasteboard *pasteboard = nullptr;
        // Opens an address in the default browser; QDesktopServices::openUrl by default.
        std::function<void(const QUrl &)> openURL;
        // The configured API base, which chooses the hub.
        std::function<QString()> apiBase;
    };

    InsightsShareSheet(InsightsSummary summary, Environment environment, QWidget *parent = nullptr);

    static QList<std::pair<InsightsShareLinks::CardKind, InsightsShareCard::Content>> cards(
        const InsightsSummary &summary);

    int selected() const;
    void setSelected(int index);
    std::optional<QString> feedback() const;
    QTabWidget *tabs() const { return m_tabs; }

    void shareOnX();
    void shareOnLinkedIn();
    void copyCurrentCard();

private:
    void setFeedback(const QString &text);

    InsightsSummary m_summary;
    Environment m_environment;
    QColor m_accent;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_feedback = nullptr;
};

} // namespace murmela
