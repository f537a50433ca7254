#pragma once

#include <optional>

#include <QDialog>

#include <QCoro/QCoroTask>

#include "mind/ingest/MindSourceDiff.h"
#include "mind/stores/MindLocalStores.h"

class QLabel;
class QListView;

namespace murmela {

class MindSourceDiffModel;

// What changed in a source's text between two moments: removed lines in red, added ones in green.
// The comparison runs once, off the main thread, when the sheet is made; texts over the size cap
// get a message instead.
class MindSourceDiffView final : public QDialog
{
    Q_OBJECT

public:
    MindSourceDiffView(MindSourceSnapshot oldVersion, MindSourceSnapshot newVersion, QWidget *parent = nullptr);
    ~MindSourceDiffView() override;

    // The compared lines once the comparison has ended; none before.
    std::optional<MindSourceDiffResult> result() const { return m_result; }

Q_SIGNALS:
    void computed();

private:
    QCoro::Task<void> compute();

    MindSourceSnapshot m_old;
    MindSourceSnapshot m_new;
    std::optional<MindSourceDiffResult> m_result;
    QLabel *m_status;
    QListView *m_list;
    MindSourceDiffModel *m_model;
};

} // namespace murmela
