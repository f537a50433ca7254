/*
 * Converts brief templates between the in-memory form, the service's wire record and the
 * template's own JSON. Two tables pair kinds with type names, and two tuples of `Field`
 * descriptors hold the settings of the kinds, so reading and writing in either format walk the
 * same descriptors, and each descriptor skips elements of another kind. An unknown type from the
 * wire travels as its raw object: `toAPI()` squeezes it into a record, and `toWire()` then puts
 * the original back by position. The own form's reader refuses such a type instead.
 */
#include "self/briefs/SelfBriefTemplate.h"

#include <tuple>
#include <utility>
#include <type_traits>

#include <QJsonArray>

namespace murmela {

namespace {

using namespace Qt::StringLiterals;
using SK = BriefSource::Kind;
using CK = BriefSection::Kind;
using SourceAPI = SelfClient::BriefSourceAPI;
using SectionAPI = SelfClient::BriefSectionAPI;

// The type names of the known kinds, as the wire and the own form give them.
constexpr std::pair<SK, const char16_t *> kSourceTypes[] {{SK::mindNotebook, u"mind_notebook"},
    {SK::notes, u"notes_query"}, {SK::calendar, u"calendar"}, {SK::mail, u"mail"}, {SK::insights, u"insights"}};
constexpr std::pair<CK, const char16_t *> kSectionTypes[] {{CK::summary, u"summary"},
    {CK::actionItems, u"action_items"}, {CK::recommendations, u"recommendations"}, {CK::questions, u"questions"},
    {CK::custom, u"custom"}};

// A kind without a table entry, `unknown` among them, gives a null string, which is how both
// `typeName()` functions come to return empty text for it.
template <typename Kind, std::size_t N>
QString typeNameIn(const std::pair<Kind, const char16_t *> (&types)[N], Kind kind)
{
    for (const auto &[known, name] : types) {
        if (known == kind)
            return QString::fromUtf16(name);
    }
    return {};
}

template <typename Kind, std::size_t N>
Kind kindIn(const std::pair<Kind, const char16_t *> (&types)[N], const QString &type)
{
    // The comparison is exact, so "Calendar" or an empty string matches nothing and ends as
    // `unknown`. `Kind` must therefore have an enumerator of that name.
    for (const auto &[kind, name] : types) {
        if (type == QStringView(name))
            return kind;
    }
    return Kind::unknown;
}

SK sourceKind(const QString &type)
{
    return kindIn(kSourceTypes, type);
}

CK sectionKind(const QString &type)
{
    return kindIn(kSectionTypes, type);
}

// Finds the object a decoded record came from by its place in the list. An empty result means that
// the original is not at hand, and `sourceFromAPI()` and `sectionFromAPI()` then choose a
// substitute for an unknown type.
QJsonObject rawElement(const QJsonObject &wire, const QString &list, qsizetype index)
{
    // A missing or non-array value reads as an empty array, so the index test below covers that
    // case too.
    const QJsonArray array = wire.value(list).toArray();
    return index < array.size() ? array.at(index).toObject() : QJsonObject();
}

// The own form's value of `key`: absent or null takes `fallback`; another type is an error.
template <typename T> bool ownValue(const QJsonObject &object, const char *key, T fallback, T &out, QString *error)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull()) {
        out = fallback;
        return true;
    }
    // A value of the wrong type leaves `out` untouched, and the caller drops the whole element.
    const std::optional<T> decoded = json::decodeValue<T>(value);
    if (!decoded) {
        if (error)
            *error = u"\"%1\" has the wrong type"_s.arg(QLatin1StringView(key));
        return false;
    }
    out = *decoded;
    return true;
}

// Absent, null and non-text values all give the same error here, unlike in `ownValue()`, where the
// first two take a fallback. An empty string is text and passes.
bool requiredText(const QJsonObject &object, const char *key, QString &out, QString *error)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isString()) {
        if (error)
            *error = u"\"%1\" is required"_s.arg(QLatin1StringView(key));
        return false;
    }
    out = value.toString();
    return true;
}

// One setting of one kind of element, in the element (`member`), in the wire record (`wire`) and
// under `key` in the own form, where it may be `required` (text only) or else takes `fallback`,
// as the wire record's absent value does too.
template <typename Element, typename API, typename T> struct Field
{
    typename Element::Kind kind;
    T Element::*member;
    std::optional<T> API::*wire;
    const char *key;
    T fallback;
    bool required = false;

    void fromAPI(Element &element, const API &api) const
    {
        // The fallback is assigned, not merely left as the member's default, so an insights source
        // without `days` on the wire gets 7 from the descriptor.
        if (element.kind == kind)
            element.*member = (api.*wire).value_or(fallback);
    }
    void toAPI(const Element &element, API &api) const
    {
        // Settings of other kinds stay unset in the record: a calendar source carries `today` but
        // no `unread` or `days`.
        if (element.kind == kind)
            api.*wire = element.*member;
    }
    bool fromJSON(Element &element, const QJsonObject &object, QString *error) const
    {
        // Success for a foreign kind keeps the `&&` chain in `readJSON()` going to the descriptors
        // that do apply.
        if (element.kind != kind)
            return true;
        // The test is made at compile time because `requiredText()` writes to a QString and would
        // not compile for the bool and qint64 settings.
        if constexpr (std::is_same_v<T, QString>) {
            if (required)
                return requiredText(object, key, element.*member, error);
        }
        return ownValue<T>(object, key, fallback, element.*member, error);
    }
    void toJSON(const Element &element, QJsonObject &object) const
    {
        // Values equal to the fallback are written as well, so a 150-word summary still states its
        // "maxWords".
        if (element.kind == kind)
            object.insert(QLatin1StringView(key), element.*member);
    }
};

// Lets the tables below omit the template arguments. `T` is deduced from the member, the wire
// member and the fallback together, and all three must agree; that is why the numbers are written
// `qint64(7)` and not plain `7`.
template <typename Element, typename API, typename T>
Field<Element, API, T> field(typename Element::Kind kind, T Element::*member, std::optional<T> API::*wire,
    const char *key, T fallback, bool required = false)
{
    return {kind, member, wire, key, std::move(fallback), required};
}

// The settings each kind has; a kind without any (action items) has no entry. Within a kind, the
// own form is read in this order, so the first missing one is the one an error names.
const auto &sourceFields()
{
    // A tuple and not an array, since descriptors of text, bool and number settings are different
    // types. A new setting needs one row here to take part in all the conversions.
    static const auto fields = std::tuple {
        field(SK::mindNotebook, &BriefSource::id, &SourceAPI::notebook_id, "notebookId", QString(), true),
        field(SK::mindNotebook, &BriefSource::title, &SourceAPI::title, "title", QString()),
        field(SK::notes, &BriefSource::query, &SourceAPI::query, "query", QString(), true),
        field(SK::calendar, &BriefSource::today, &SourceAPI::today, "today", true),
        field(SK::mail, &BriefSource::unread, &SourceAPI::unread, "unread", true),
        field(SK::insights, &BriefSource::days, &SourceAPI::days, "days", qint64(7)),
    };
    return fields;
}

const auto &sectionFields()
{
    // The 150 applies to a real summary that lacks `max_words`; the 120 in `sectionFromAPI()` is
    // only for the substitute of an unknown type.
    static const auto fields = std::tuple {
        field(CK::summary, &BriefSection::maxWords, &SectionAPI::max_words, "maxWords", qint64(150)),
        field(CK::recommendations, &BriefSection::count, &SectionAPI::count, "count", qint64(3)),
        field(CK::questions, &BriefSection::forUser, &SectionAPI::for_user, "forUser", true),
        field(CK::custom, &BriefSection::prompt, &SectionAPI::prompt, "prompt", QString()),
    };
    return fields;
}

template <typename Fields, typename Element, typename API>
void readAPI(const Fields &fields, Element &element, const API &api)
{
    std::apply([&](const auto &...each) { (each.fromAPI(element, api), ...); }, fields);
}

// The wire record of a known element, or of an unknown one what of its object the record has
// room for.
template <typename API, typename Fields, typename Element> API writeAPI(const Fields &fields, const Element &element)
{
    API api;
    api.type = Element::typeName(element.kind);
    if (element.kind == Element::Kind::unknown) {
        // When the raw object does not decode, the nearly blank record from above stands in. The
        // type is then copied from the raw object in both cases, so the service's own name for it
        // survives.
        api = json::decode<API>(element.raw).value_or(api);
        api.type = element.raw.value(u"type"_s).toString();
        return api;
    }
    std::apply([&](const auto &...each) { (each.toAPI(element, api), ...); }, fields);
    return api;
}

// A known element of the own form, or none with `error` naming why (`unknownError` for a type
// this version does not know).
template <typename Element, typename Fields>
std::optional<Element> readJSON(const Fields &fields, typename Element::Kind (*kindOf)(const QString &),
    const QJsonObject &object, const QString &unknownError, QString *error)
{
    Element element;
    // A missing or non-text "type" reads as an empty string, matches no known kind and is refused
    // like an unknown one.
    element.kind = kindOf(object.value(u"type"_s).toString());
    if (element.kind == Element::Kind::unknown) {
        if (error)
            *error = unknownError;
        return std::nullopt;
    }
    // The fold stops at the first failure, so `error` keeps the message of the first bad setting.
    // For action items every descriptor is foreign and the element succeeds with its type alone.
    const bool ok
        = std::apply([&](const auto &...each) { return (each.fromJSON(element, object, error) && ...); }, fields);
    return ok ? std::optional(element) : std::nullopt;
}

// The elements of one list in the own form, or none with `error` naming why.
template <typename Element, typename Fields>
std::optional<QList<Element>> readJSONList(const Fields &fields, typename Element::Kind (*kindOf)(const QString &),
    const QJsonArray &array, const QString &unknownError, QString *error)
{
    QList<Element> elements;
    for (const QJsonValue &value : array) {
        // An entry that is not an object becomes an empty one and fails for its missing type. One
        // bad entry refuses the whole list, so no partly read template results.
        std::optional<Element> element = readJSON<Element>(fields, kindOf, value.toObject(), unknownError, error);
        if (!element)
            return std::nullopt;
        elements.append(*element);
    }
    return elements;
}

// The own form of a list: each known element its type and its kind's settings, each unknown one
// the object it came as.
template <typename Fields, typename Element> QJsonArray writeJSON(const Fields &fields, const QList<Element> &elements)
{
    QJsonArray array;
    for (const Element &element : elements) {
        if (element.kind == Element::Kind::unknown) {
            array.append(element.raw);
            continue;
        }
        QJsonObject object {{u"type"_s, Element::typeName(element.kind)}};
        std::apply([&](const auto &...each) { (each.toJSON(element, object), ...); }, fields);
        array.append(object);
    }
    return array;
}

// The wire list under `key` of `object` with each unknown element exactly as it came.
template <typename Element> void keepUnknown(QJsonObject &object, const QString &key, const QList<Element> &elements)
{
    // Replacing by index relies on the array having one entry per element in the same order, which
    // `toAPI()` provides by appending once per element. For calendar, unknown, mail only entry 1
    // is replaced.
    QJsonArray array = object.value(key).toArray();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements.at(i).kind == Element::Kind::unknown)
            array.replace(i, elements.at(i).raw);
    }
    // `toArray()` returned a copy, so the edited array has to be stored back.
    object.insert(key, array);
}

BriefSource sourceFromAPI(const SourceAPI &api, const QJsonObject &raw)
{
    BriefSource source;
    source.kind = sourceKind(api.type);
    if (source.kind == SK::unknown) {
        if (!raw.isEmpty()) {
            source.raw = raw;
            return source;
        }
        // The substitute goes on to `readAPI()` as an insights source and takes the record's
        // `days` if it has one, else 7.
        source.kind = SK::insights;
    }
    readAPI(sourceFields(), source, api);
    return source;
}

BriefSection sectionFromAPI(const SectionAPI &api, const QJsonObject &raw)
{
    BriefSection section;
    section.kind = sectionKind(api.type);
    // Both outcomes return before `readAPI()`. For the substitute summary that call would
    // overwrite the 120 with the record's `max_words` or 150; for a kept raw object no descriptor
    // applies.
    if (section.kind == CK::unknown) {
        if (raw.isEmpty()) {
            section.kind = CK::summary;
            section.maxWords = 120;
        } else {
            section.raw = raw;
        }
        return section;
    }
    readAPI(sectionFields(), section, api);
    return section;
}

} // namespace

QString BriefSource::typeName(Kind kind)
{
    return typeNameIn(kSourceTypes, kind);
}

QString BriefSection::typeName(Kind kind)
{
    return typeNameIn(kSectionTypes, kind);
}

SelfClient::BriefTemplateAPI SelfBriefTemplate::toAPI() const
{
    SelfClient::BriefTemplateAPI api;
    api.id = id;
    api.name = name;
    api.description = description;
    api.is_builtin = isBuiltin;
    // Assigned even when there is nothing to append, so the record holds an empty list and not an
    // absent one.
    api.sources = QList<SelfClient::BriefSourceAPI>();
    for (const BriefSource &source : sources)
        api.sources->append(writeAPI<SourceAPI>(sourceFields(), source));
    api.sections = QList<SelfClient::BriefSectionAPI>();
    for (const BriefSection &section : sections)
        api.sections->append(writeAPI<SectionAPI>(sectionFields(), section));
    return api;
}

SelfBriefTemplate SelfBriefTemplate::fromAPI(const SelfClient::BriefTemplateAPI &api, const QJsonObject &wire)
{
    SelfBriefTemplate made;
    made.id = api.id;
    made.name = api.name;
    made.description = api.description;
    made.isBuiltin = api.is_builtin.value_or(false);
    const QList<SelfClient::BriefSourceAPI> sources = api.sources.value_or(QList<SelfClient::BriefSourceAPI>());
    // The index ties each record to its original, so `wire` must be the very object `api` was
    // decoded from, with its lists in the same order.
    for (qsizetype i = 0; i < sources.size(); ++i)
        made.sources.append(sourceFromAPI(sources.at(i), rawElement(wire, u"sources"_s, i)));
    const QList<SelfClient::BriefSectionAPI> sections = api.sections.value_or(QList<SelfClient::BriefSectionAPI>());
    for (qsizetype i = 0; i < sections.size(); ++i)
        made.sections.append(sectionFromAPI(sections.at(i), rawElement(wire, u"sections"_s, i)));
    return made;
}

QJsonObject SelfBriefTemplate::toWire() const
{
    // Encoding comes first because `toAPI()` keeps only the record's fields of an unknown element;
    // the two calls after it restore the full objects.
    QJsonObject object = json::encode(toAPI());
    keepUnknown(object, u"sources"_s, sources);
    keepUnknown(object, u"sections"_s, sections);
    return object;
}

// Unknown elements are written as they came, but `fromJSON()` refuses their types, so only
// templates made of known kinds can be read back from this form.
QJsonObject SelfBriefTemplate::toJSON() const
{
    return {{u"id"_s, id}, {u"name"_s, name}, {u"description"_s, description},
        {u"sources"_s, writeJSON(sourceFields(), sources)}, {u"sections"_s, writeJSON(sectionFields(), sections)},
        {u"is_builtin"_s, isBuiltin}};
}

std::optional<SelfBriefTemplate> SelfBriefTemplate::fromJSON(const QJsonObject &object, QString *error)
{
    SelfBriefTemplate made;
    // Only presence is tested, in this order, so the first absent key is the one named. A null
    // "name" passes and later reads as empty text.
    for (const char *key : {"id", "name", "description", "sources", "sections", "is_builtin"}) {
        if (!object.contains(QLatin1StringView(key))) {
            if (error)
                *error = u"\"%1\" is required"_s.arg(QLatin1StringView(key));
            return std::nullopt;
        }
    }
    made.id = object.value(u"id"_s).toString();
    made.name = object.value(u"name"_s).toString();
    made.description = object.value(u"description"_s).toString();
    made.isBuiltin = object.value(u"is_builtin"_s).toBool();
    // Sources are read before sections, so with faults in both lists `error` speaks of the
    // sources.
    std::optional<QList<BriefSource>> madeSources = readJSONList<BriefSource>(
        sourceFields(), sourceKind, object.value(u"sources"_s).toArray(), u"unknown source type"_s, error);
    if (!madeSources)
        return std::nullopt;
    made.sources = std::move(*madeSources);
    std::optional<QList<BriefSection>> madeSections = readJSONList<BriefSection>(
        sectionFields(), sectionKind, object.value(u"sections"_s).toArray(), u"unknown section type"_s, error);
    if (!madeSections)
        return std::nullopt;
    made.sections = std::move(*madeSections);
    return made;
}

} // namespace murmela
