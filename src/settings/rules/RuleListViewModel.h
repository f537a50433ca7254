#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

namespace murmela {

// The state shared by the dictionary screen and the snippets editor: the stored pairs, the two
// fields of the add row, the error line and the conflicts of the last sync. Main thread only.
class RuleListViewModel : public QObject
{
    Q_OBJECT

public:
    // One pair as the screens show it: the word (trigger) and its replacement (expansion).
    struct Row
    {
        QString id;
        QString first;
        QString second;
    };

    const QString &newFirst() const { return m_newFirst; }
    const QString &newSecond() const { return m_newSecond; }
    void setNewFirst(const QString &text);
    void setNewSecond(const QString &text);
    const std::optional<QString> &errorText() const { return m_errorText; }

    virtual QList<Row> rows() const = 0;
    virtual QList<Row> conflictRows() const = 0;

    // Rereads the pairs and the stored conflicts.
    void reload();
    // Stores the two fields as typed; clears them and reloads, or shows the error line.
    void add();
    // Deletes the pairs at `positions` of the list as it stands, then reloads once.
    void deleteAt(QList<int> positions);
    // Rereads only the stored conflicts.
    void reloadConflicts();
    // Removes every stored conflict of this list.
    void dismissConflicts();

Q_SIGNALS:
    void entriesChanged();
    void fieldsChanged();
    void errorTextChanged();
    void conflictsChanged();

protected:
    explicit RuleListViewModel(QObject *parent = nullptr);
    // Starts observing the conflict notification; subclasses call it once constructed.
    void observeConflicts();

    virtual void readEntries() = 0;
    virtual void readConflicts() = 0;
    virtual bool store(const QString &first, const QString &second) = 0;
    virtual void erase(int position) = 0;
    virtual void clearStoredConflicts() = 0;
    virtual QString emptyErrorKey() const = 0;
    // The error line for a pair with text in both fields that was refused all the same.
    virtual QString refusedErrorText() const;

private:
    QString m_newFirst;
    QString m_newSecond;
    std::optional<QString> m_errorText;
};

} // namespace murmela
