#include "self/briefs/SelfBriefTemplate.h"

#include <QJsonArray>

namespace murmela {

namespace {

using namespace Qt::StringLiterals;
using SK = BriefSource::Kind;
using CK = BriefSection::Kind;

SK sourceKind(const QString &type)
{
    for (SK kind : {SK::mindNotebook, SK::notes, SK::calendar, SK::mail, SK::insights}) {
        if (BriefSource::typeName(kind) == type)
            return kind;
    }
    return SK::unknown;
}

CK sectionKind(const QString &type)
{
    for (CK kind : {CK::summary, CK::actionItems, CK::recommendations, CK::questions, CK::custom}) {
        if (BriefSection::typeName(kind) == type)
            return kind;
    }
    return CK::unknown;
}

QJsonObject rawElement(const QJsonObject &wire, const QString &list, qsizetype index)
{
    const QJsonArray array = wire.value(list).toArray();
    return index < array.size() ? array.at(index).toObject() : QJsonObject();
}

BriefSource sourceFromAPI(const SelfClient::BriefSourceAPI &api, const QJsonObject &raw)
{
    BriefSource source;
    source.kind = sourceKind(api.type);
    switch (source.kind) {
    case SK::mindNotebook:
        source.id = api.notebook_id.value_or(QString());
        source.title = api.title.value_or(QString());
        break;
    case SK::notes:
        source.query = api.query.value_or(QString());
        break;
    case SK::calendar:
        source.today = api.today.value_or(true);
        break;
    case SK::mail:
        source.unread = api.unread.value_or(true);
        break;
    case SK::insights:
        source.days = api.days.value_or(7);
        break;
    case SK::unknown:
        if (raw.isEmpty()) {
            source.kind = SK::insights;
            source.days = api.days.value_or(7);
        } else {
            source.raw = raw;
        }
        break;
    }
    return source;
}

BriefSection sectionFromAPI(const SelfClient::BriefSectionAPI &api, const QJsonObject &raw)
{
    BriefSection section;
    section.kind = sectionKind(api.type);
    switch (section.kind) {
    case CK::summary:
        section.maxWords = api.max_words.value_or(150);
        break;
    case CK::actionItems:
        break;
    case CK::recommendations:
        section.count = api.count.value_or(3);
        break;
    case CK::questions:
        section.forUser = api.for_user.value_or(true);
        break;
    case CK::custom:
        section.prompt = api.prompt.value_or(QString());
        break;
    case CK::unknown:
        if (raw.isEmpty()) {
            section.kind = CK::summary;
            section.maxWords = 120;
        } else {
            section.raw = raw;
        }
        break;
    }
    return section;
}

SelfClient::BriefSourceAPI sourceToAPI(const BriefSource &source)
{
    SelfClient::BriefSourceAPI api;
    api.type = BriefSource::typeName(source.kind);
    switch (source.kind) {
    case SK::mindNotebook:
        api.notebook_id = source.id;
        api.title = source.title;
        break;
    case SK::notes:
        api.query = source.query;
        break;
    case SK::calendar:
        api.today = source.today;
        break;
    case SK::mail:
        api.unread = source.unread;
        break;
    case SK::insights:
        api.days = source.days;
        break;
    case SK::unknown:
        api = json::decode<SelfClient::BriefSourceAPI>(source.raw).value_or(api);
        api.type = source.raw.value(u"type"_s).toString();
        break;
    }
    return api;
}

SelfClient::BriefSectionAPI sectionToAPI(const BriefSection &section)
{
    SelfClient::BriefSectionAPI api;
    api.type = BriefSection::typeName(section.kind);
    switch (section.kind) {
    case CK::summary:
        api.max_words = section.maxWords;
        break;
    case CK::actionItems:
        break;
    case CK::recommendations:
        api.count = section.count;
        break;
    case CK::questions:
        api.for_user = section.forUser;
        break;
    case CK::custom:
        api.prompt = section.prompt;
        break;
    case CK::unknown:
        api = json::decode<SelfClient::BriefSectionAPI>(section.raw).value_or(api);
        api.type = section.raw.value(u"type"_s).toString();
        break;
    }
    return api;
}

// The own form's value of `key`: absent or null takes `fallback`; another type is an error.
template <typename T> bool ownValue(const QJsonObject &object, const char *key, T fallback, T &out, QString *error)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull()) {
        out = fallback;
        return true;
    }
    const std::optional<T> decoded = json::decodeValue<T>(value);
    if (!decoded) {
        if (error)
            *error = u"\"%1\" has the wrong type"_s.arg(QLatin1StringView(key));
        return false;
    }
    out = *decoded;
    return true;
}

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

std::optional<BriefSource> sourceFromJSON(const QJsonObject &object, QString *error)
{
    BriefSource source;
    source.kind = sourceKind(object.value(u"type"_s).toString());
    bool ok = true;
    switch (source.kind) {
    case SK::mindNotebook:
        ok = requiredText(object, "notebookId", source.id, error)
            && ownValue<QString>(object, "title", QString(), source.title, error);
        break;
    case SK::notes:
        ok = requiredText(object, "query", source.query, error);
        break;
    case SK::calendar:
        ok = ownValue(object, "today", true, source.today, error);
        break;
    case SK::mail:
        ok = ownValue(object, "unread", true, source.unread, error);
        break;
    case SK::insights:
        ok = ownValue<qint64>(object, "days", 7, source.days, error);
        break;
    case SK::unknown:
        if (error)
            *error = u"unknown source type"_s;
        ok = false;
        break;
    }
    return ok ? std::optional(source) : std::nullopt;
}

std::optional<BriefSection> sectionFromJSON(const QJsonObject &object, QString *error)
{
    BriefSection section;
    section.kind = sectionKind(object.value(u"type"_s).toString());
    bool ok = true;
    switch (section.kind) {
    case CK::summary:
        ok = ownValue<qint64>(object, "maxWords", 150, section.maxWords, error);
        break;
    case CK::actionItems:
        break;
    case CK::recommendations:
        ok = ownValue<qint64>(object, "count", 3, section.count, error);
        break;
    case CK::questions:
        ok = ownValue(object, "forUser", true, section.forUser, error);
        break;
    case CK::custom:
        ok = ownValue<QString>(object, "prompt", QString(), section.prompt, error);
        break;
    case CK::unknown:
        if (error)
            *error = u"unknown section type"_s;
        ok = false;
        break;
    }
    return ok ? std::optional(section) : std::nullopt;
}

} // namespace

QString BriefSource::typeName(Kind kind)
{
    switch (kind) {
    case Kind::mindNotebook:
        return u"mind_notebook"_s;
    case Kind::notes:
        return u"notes_query"_s;
    case Kind::calendar:
        return u"calendar"_s;
    case Kind::mail:
        return u"mail"_s;
    case Kind::insights:
        return u"insights"_s;
    case Kind::unknown:
        break;
    }
    return {};
}

QString BriefSection::typeName(Kind kind)
{
    switch (kind) {
    case Kind::summary:
        return u"summary"_s;
    case Kind::actionItems:
        return u"action_items"_s;
    case Kind::recommendations:
        return u"recommendations"_s;
    case Kind::questions:
        return u"questions"_s;
    case Kind::custom:
        return u"custom"_s;
    case Kind::unknown:
        break;
    }
    return {};
}

SelfClient::BriefTemplateAPI SelfBriefTemplate::toAPI() const
{
    SelfClient::BriefTemplateAPI api;
    api.id = id;
    api.name = name;
    api.description = description;
    api.is_builtin = isBuiltin;
    api.sources = QList<SelfClient::BriefSourceAPI>();
    for (const BriefSource &source : sources)
        api.sources->append(sourceToAPI(source));
    api.sections = QList<SelfClient::BriefSectionAPI>();
    for (const BriefSection &section : sections)
        api.sections->append(sectionToAPI(section));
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
    for (qsizetype i = 0; i < sources.size(); ++i)
        made.sources.append(sourceFromAPI(sources.at(i), rawElement(wire, u"sources"_s, i)));
    const QList<SelfClient::BriefSectionAPI> sections = api.sections.value_or(QList<SelfClient::BriefSectionAPI>());
    for (qsizetype i = 0; i < sections.size(); ++i)
        made.sections.append(sectionFromAPI(sections.at(i), rawElement(wire, u"sections"_s, i)));
    return made;
}

QJsonObject SelfBriefTemplate::toWire() const
{
    QJsonObject object = json::encode(toAPI());
    QJsonArray sourceArray = object.value(u"sources"_s).toArray();
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (sources.at(i).kind == SK::unknown)
            sourceArray.replace(i, sources.at(i).raw);
    }
    object.insert(u"sources"_s, sourceArray);
    QJsonArray sectionArray = object.value(u"sections"_s).toArray();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sections.at(i).kind == CK::unknown)
            sectionArray.replace(i, sections.at(i).raw);
    }
    object.insert(u"sections"_s, sectionArray);
    return object;
}

QJsonObject SelfBriefTemplate::toJSON() const
{
    QJsonArray sourceArray;
    for (const BriefSource &source : sources) {
        if (source.kind == SK::unknown) {
            sourceArray.append(source.raw);
            continue;
        }
        QJsonObject object {{u"type"_s, BriefSource::typeName(source.kind)}};
        switch (source.kind) {
        case SK::mindNotebook:
            object.insert(u"notebookId"_s, source.id);
            object.insert(u"title"_s, source.title);
            break;
        case SK::notes:
            object.insert(u"query"_s, source.query);
            break;
        case SK::calendar:
            object.insert(u"today"_s, source.today);
            break;
        case SK::mail:
            object.insert(u"unread"_s, source.unread);
            break;
        case SK::insights:
            object.insert(u"days"_s, source.days);
            break;
        case SK::unknown:
            break;
        }
        sourceArray.append(object);
    }
    QJsonArray sectionArray;
    for (const BriefSection &section : sections) {
        if (section.kind == CK::unknown) {
            sectionArray.append(section.raw);
            continue;
        }
        QJsonObject object {{u"type"_s, BriefSection::typeName(section.kind)}};
        switch (section.kind) {
        case CK::summary:
            object.insert(u"maxWords"_s, section.maxWords);
            break;
        case CK::recommendations:
            object.insert(u"count"_s, section.count);
            break;
        case CK::questions:
            object.insert(u"forUser"_s, section.forUser);
            break;
        case CK::custom:
            object.insert(u"prompt"_s, section.prompt);
            break;
        case CK::actionItems:
        case CK::unknown:
            break;
        }
        sectionArray.append(object);
    }
    return {{u"id"_s, id}, {u"name"_s, name}, {u"description"_s, description}, {u"sources"_s, sourceArray},
        {u"sections"_s, sectionArray}, {u"is_builtin"_s, isBuiltin}};
}

std::optional<SelfBriefTemplate> SelfBriefTemplate::fromJSON(const QJsonObject &object, QString *error)
{
    SelfBriefTemplate made;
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
    for (const QJsonValue &value : object.value(u"sources"_s).toArray()) {
        std::optional<BriefSource> source = sourceFromJSON(value.toObject(), error);
        if (!source)
            return std::nullopt;
        made.sources.append(*source);
    }
    for (const QJsonValue &value : object.value(u"sections"_s).toArray()) {
        std::optional<BriefSection> section = sectionFromJSON(value.toObject(), error);
        if (!section)
            return std::nullopt;
        made.sections.append(*section);
    }
    return made;
}

} // namespace murmela
