/*
 * Wires a window model to a fake HTTP service, so a test can script what the model receives and
 * then read what it asked for. A test sets the routes, signedIn and extra, then calls model(),
 * which takes its callbacks from hooks(). Those callbacks read the fixture's state when they run,
 * and models made from one fixture share its sender and bio controller. The static helpers build
 * the bodies that the routes answer with.
 */
#pragma once

#include <memory>

#include <QJsonArray>
#include <QJsonObject>

#include "foundation/navigation/DirtyStateRegistry.h"
#include "self/window/SelfBioDraftController.h"
#include "self/window/SelfWindowModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"

namespace murmela::test {

using namespace Qt::StringLiterals;

// A Self window model over a loopback service: a fresh home, the assistant's routes answered as
// a test sets them, a bio draft controller of its own, signed in until told otherwise.
struct SelfWindowFixture
{
    TempHome home;
    FakeService service;
    DirtyStateRegistry registry;
    // Built from registry, which has to stay declared above it: members are constructed in
    // declaration order.
    SelfBioDraftController bio {registry};
    // The process's sender for this test alone: a window made later finds the sends of one before.
    SelfChatSender sender;
    bool signedIn = true;
    int sessionsAsked = 0;
    SelfWindowHooks extra;

    SelfWindowFixture() { service.start(); }

    SelfWindowHooks hooks()
    {
        // A copy of extra, so extra has to be filled before model() is called; the three hooks set
        // below replace whatever a test put in their place.
        SelfWindowHooks hooks = extra;
        hooks.sender = &sender;
        // Holds this, so the fixture must outlive whatever still calls the hook.
        hooks.session = [this]() -> QCoro::Task<std::optional<SelfSession>> {
            // Counted before the sign-in check, so a refused ask counts too: signed out at the
            // first ask and in at the second, the first token handed out is token-2.
            ++sessionsAsked;
            if (!signedIn)
                co_return std::nullopt;
            co_return SelfSession {service.baseUrl().toString(), QStringLiteral("token-%1").arg(sessionsAsked)};
        };
        hooks.signedIn = [this] { return signedIn; };
        return hooks;
    }

    std::unique_ptr<SelfWindowModel> model(MindChatVoiceCapture *voice = nullptr, SelfLiveMode *live = nullptr)
    {
        return std::make_unique<SelfWindowModel>(hooks(), voice, live, &bio);
    }

    // The three reads of a reload, each answered as given.
    void answerReload(const FakeResponse &brief, const FakeResponse &history, const FakeResponse &persona)
    {
        service.addRoute("GET", QStringLiteral("/self/brief"), brief);
        service.addRoute("GET", QStringLiteral("/self/chat/history"), history);
        service.addRoute("GET", QStringLiteral("/self/persona"), persona);
    }

    static FakeResponse brief(const QString &summary = QStringLiteral("A calm week"))
    {
        return FakeResponse::json(
            200, QJsonObject {{u"generated_at"_s, u"g"_s}, {u"mode"_s, u"m"_s}, {u"summary"_s, summary}});
    }
    static FakeResponse persona(const QString &bio = QStringLiteral("I write code."))
    {
        return FakeResponse::json(200,
            QJsonObject {{u"bio"_s, bio}, {u"roles"_s, QJsonArray()}, {u"goals"_s, QJsonArray()},
                {u"values"_s, QJsonArray()}, {u"locale"_s, u"en"_s}, {u"updated_at"_s, u"u"_s}});
    }
    static QJsonObject message(const QString &id, const QString &role, const QString &content)
    {
        return {
            {u"id"_s, id}, {u"role"_s, role}, {u"content"_s, content}, {u"created_at"_s, u"2026-12-15T01:04:27Z"_s}};
    }
    static FakeResponse history(const QJsonArray &items = {})
    {
        return FakeResponse::json(200, QJsonObject {{u"items"_s, items}});
    }
    static FakeResponse failure(int status, const QByteArray &body) { return FakeResponse::raw(status, body); }
    // The bare JSON: for a streamed answer the caller puts "data: " before it, for a plain one it
    // is served as it stands.
    static QByteArray reply(const QString &answer, const QString &id = QStringLiteral("m-1"))
    {
        return QJsonDocument(QJsonObject {{u"answer"_s, answer}, {u"mode"_s, u"reflect"_s}, {u"message_id"_s, id},
                                 {u"life_context_used"_s, true}, {u"mind_context_used"_s, true},
                                 {u"suggested_questions"_s, QJsonArray {u"And then?"_s}}})
            .toJson(QJsonDocument::Compact);
    }
};

} // namespace murmela::test
