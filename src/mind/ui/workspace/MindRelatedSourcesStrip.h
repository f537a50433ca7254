#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace murmela {

class MindRelatedSources;

// Below the sources list, for the selected source: up to six sources the service finds related,
// one title per line; a click hands the related source's id to the host.
class MindRelatedSourcesStrip final : public QWidget
{
    Q_OBJECT

public:
    explicit MindRelatedSourcesStrip(std::function<void(QString)> onSelect, QWidget *parent = nullptr);
    ~MindRelatedSourcesStrip() override;

    // Loads the related sources of `sourceID` with the token as given; the running load of an
    // earlier source is dropped.
    void setSource(const QString &apiBase, const QString &token, const QString &sourceID);
    QString sourceID() const;
    MindRelatedSources *model() const { return m_model; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    std::function<void(QString)> m_onSelect;
    MindRelatedSources *m_model;
    QProgressBar *m_progress;
    QLabel *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_rows;
};

} // namespace murmela
