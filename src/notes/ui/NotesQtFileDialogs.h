#pragma once

#include <QPointer>
#include <QWidget>

#include "notes/services/NotesFileDialogs.h"

namespace murmela {

// The desktop's file panels (QFileDialog, the portal's where the platform theme uses it), modal
// over `parent`.
class NotesQtFileDialogs final : public NotesFileDialogs
{
public:
    explicit NotesQtFileDialogs(QWidget *parent = nullptr);

    std::optional<QString> askSavePath(const QString &suggestedName, const QString &filter) override;
    std::optional<QString> askOpenZip() override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace murmela
