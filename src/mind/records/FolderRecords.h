/*
 * Describes notebook folders and their themes as plain values that MindCoding reads from and
 * writes to JSON. The tuple from jsonFields() drives both directions, pairing a wire key with a
 * member. A std::optional may be absent or null and is left out when empty, while a plain member
 * must be present, or the whole record fails. That failure spreads outward, so one bad folder or
 * theme fails the list around it.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include "mind/records/MindCoding.h"

// The library's folders and the theme catalogue they take their looks from.
namespace murmela::MindClient {

struct NotebookFolder
{
    QString id;
    std::optional<QString> parent_id;
    QString name;
    std::optional<QString> icon;
    // No value differs from 0: a folder sent without `notebook_count` holds nullopt, so a reader
    // can tell "not told" from "none".
    std::optional<qint64> sort_order;
    std::optional<qint64> notebook_count;
    std::optional<QString> theme_id;
    std::optional<QString> cover_url;
    std::optional<QString> cover_status;
    QString created_at;
    QString updated_at;

    // Compares member by member, so a new `updated_at` alone makes two folders unequal.
    bool operator==(const NotebookFolder &) const = default;

    // A member missing from this tuple is neither read nor written, yet operator== still compares
    // it.
    static auto jsonFields()
    {
        using namespace json;
        using F = NotebookFolder;
        return std::tuple {field("id", &F::id), field("parent_id", &F::parent_id), field("name", &F::name),
            field("icon", &F::icon), field("sort_order", &F::sort_order), field("notebook_count", &F::notebook_count),
            field("theme_id", &F::theme_id), field("cover_url", &F::cover_url), field("cover_status", &F::cover_status),
            field("created_at", &F::created_at), field("updated_at", &F::updated_at)};
    }
};

// Unlike the notebook list, `items` is required here.
struct NotebookFolderList
{
    // `{"items": []}` gives an empty list; `{}` throws MissingKey for "items".
    QList<NotebookFolder> items;

    static auto jsonFields() { return std::tuple {json::field("items", &NotebookFolderList::items)}; }
};

struct FolderTheme
{
    QString id;
    std::optional<QStringList> tags;
    std::optional<QString> label_en;
    std::optional<QString> label_ru;
    std::optional<QString> asset_url;

    bool operator==(const FolderTheme &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using T = FolderTheme;
        return std::tuple {field("id", &T::id), field("tags", &T::tags), field("label_en", &T::label_en),
            field("label_ru", &T::label_ru), field("asset_url", &T::asset_url)};
    }
};

struct FolderThemeCatalog
{
    QList<FolderTheme> items;
    std::optional<qint64> version;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("items", &FolderThemeCatalog::items), field("version", &FolderThemeCatalog::version)};
    }
};

// Without a theme this is `{}`.
struct PatchNotebookFolderThemeBody
{
    // Nullopt drops the key rather than writing null, so this body cannot send `"theme_id": null`.
    std::optional<QString> theme_id;

    static auto jsonFields() { return std::tuple {json::field("theme_id", &PatchNotebookFolderThemeBody::theme_id)}; }
};

} // namespace murmela::MindClient

// Needs a matching MURMELA_MIND_CODING in one source, or code that decodes the record fails to
// link.
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookFolder)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookFolderList)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::FolderTheme)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::FolderThemeCatalog)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::PatchNotebookFolderThemeBody)
