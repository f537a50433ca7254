#pragma once

#include <optional>

#include <QObject>
#include <QSet>
#include <QString>

#include "base/RawValues.h"

namespace murmela {

// What a clipboard entry holds, as the classifier names it.
enum class ClipboardContentKind { Text, Link, Code, Email, Phone, Number, Address, Multiline };

MURMELA_RAW_VALUES(ClipboardContentKind, {ClipboardContentKind::Text, "text"}, {ClipboardContentKind::Link, "link"},
    {ClipboardContentKind::Code, "code"}, {ClipboardContentKind::Email, "email"},
    {ClipboardContentKind::Phone, "phone"}, {ClipboardContentKind::Number, "number"},
    {ClipboardContentKind::Address, "address"}, {ClipboardContentKind::Multiline, "multiline"})

// Sort order of the clipboard library.
enum class ClipboardSortOrder { Newest, Oldest, MostUsed, Longest, Shortest, ByApp, ByType };

MURMELA_RAW_VALUES(ClipboardSortOrder, {ClipboardSortOrder::Newest, "newest"}, {ClipboardSortOrder::Oldest, "oldest"},
    {ClipboardSortOrder::MostUsed, "mostUsed"}, {ClipboardSortOrder::Longest, "longest"},
    {ClipboardSortOrder::Shortest, "shortest"}, {ClipboardSortOrder::ByApp, "byApp"},
    {ClipboardSortOrder::ByType, "byType"})

// The toolbar's label of a sort order, in the current UI language.
QString displayName(ClipboardSortOrder order);

// The name of a detected language (an ISO 639 code): a dictation language's in the current UI
// language, another's as Qt knows it (English), an unknown code upper-cased.
QString clipboardLanguageName(const QString &code);

// The clipboard library's sidebar filter.
class ClipboardSidebarFilter final
{
public:
    enum class Kind { ContentKind, App, Language, Collection, All, Pinned, RecentlyUsed };

    ClipboardSidebarFilter() = default;

    static ClipboardSidebarFilter all() { return ClipboardSidebarFilter(Kind::All); }
    static ClipboardSidebarFilter pinned() { return ClipboardSidebarFilter(Kind::Pinned); }
    static ClipboardSidebarFilter recentlyUsed() { return ClipboardSidebarFilter(Kind::RecentlyUsed); }
    static ClipboardSidebarFilter contentKind(ClipboardContentKind kind)
    {
        ClipboardSidebarFilter filter(Kind::ContentKind, toRaw(kind));
        filter.m_contentKind = kind;
        return filter;
    }
    // By the bundle identifier or, without one, the name, as a saved filter's id holds it.
    static ClipboardSidebarFilter app(const QString &app) { return ClipboardSidebarFilter(Kind::App, app); }
    // A source application of the sidebar: by its bundle when that is not empty, else by name.
    static ClipboardSidebarFilter app(const QString &name, const std::optional<QString> &bundle)
    {
        ClipboardSidebarFilter filter(Kind::App, bundle.value_or(name));
        filter.m_name = name;
        filter.m_bundle = bundle;
        filter.m_named = true;
        return filter;
    }
    static ClipboardSidebarFilter language(const QString &code) { return ClipboardSidebarFilter(Kind::Language, code); }
    static ClipboardSidebarFilter collection(const QString &id) { return ClipboardSidebarFilter(Kind::Collection, id); }
    static ClipboardSidebarFilter collection(const QString &id, const QString &name)
    {
        ClipboardSidebarFilter filter(Kind::Collection, id);
        filter.m_name = name;
        filter.m_named = true;
        return filter;
    }

    Kind kind() const { return m_kind; }
    // The content kind of a ContentKind filter.
    std::optional<ClipboardContentKind> contentKindValue() const { return m_contentKind; }
    // The application, language code or collection id; empty for the other kinds.
    QString value() const { return m_value; }

    // An application filter of the sidebar: its name and bundle as given.
    bool isNamed() const { return m_named; }
    QString name() const { return m_name; }
    std::optional<QString> bundle() const { return m_bundle; }

    // "all", "pinned", "recent", or "kind:", "app:", "lang:", "collection:" followed by the value.
    QString id() const;
    // The sidebar's label, in the current UI language.
    QString title() const;
    // The symbol's name in the application's icon set.
    QString systemImage() const;

    friend bool operator==(const ClipboardSidebarFilter &a, const ClipboardSidebarFilter &b)
    {
        return a.m_kind == b.m_kind && a.m_value == b.m_value && a.m_named == b.m_named && a.m_name == b.m_name
            && a.m_bundle == b.m_bundle;
    }

private:
    explicit ClipboardSidebarFilter(Kind kind, QString value = {})
        : m_kind(kind)
        , m_value(std::move(value))
    {
    }

    Kind m_kind = Kind::All;
    QString m_value;
    std::optional<ClipboardContentKind> m_contentKind;
    bool m_named = false;
    QString m_name;
    std::optional<QString> m_bundle;
};

// The clipboard library's view state, as the clipboard draft controller keeps it across visits.
// The clipboard store implements it.
class ClipboardLibraryState : public QObject
{
    Q_OBJECT

public:
    virtual ClipboardSidebarFilter filter() const = 0;
    virtual void setFilter(const ClipboardSidebarFilter &filter) = 0;
    virtual ClipboardSortOrder sortOrder() const = 0;
    virtual void setSortOrder(ClipboardSortOrder order) = 0;
    virtual QSet<QString> selectedIDs() const = 0;
    virtual void setSelectedIDs(const QSet<QString> &ids) = 0;
    // Refetches the library with the current filter, sort order and search. Never fails.
    virtual void reload() = 0;

protected:
    using QObject::QObject;
};

} // namespace murmela
