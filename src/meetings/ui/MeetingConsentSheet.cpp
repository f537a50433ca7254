/*
 * Builds a fixed-width, window-modal dialog whose wording depends on the capture mode and whose
 * two buttons end it as accepted or rejected. It keeps no answer and starts no recording:
 * MeetingsView opens it without blocking and turns its accepted and rejected signals into
 * acceptConsent() or declineConsent().
 */
#include "meetings/ui/MeetingConsentSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"

namespace murmela {

MeetingConsentSheet::MeetingConsentSheet(MeetingCaptureMode mode, QWidget *parent)
    : QDialog(parent)
{
    AppLanguageStore &language = AppLanguageStore::shared();
    // Every mode but system audio gets the microphone wording, so a further mode would need its
    // own texts here.
    const bool system = mode == MeetingCaptureMode::systemAudio;
    setObjectName(QStringLiteral("meetings-consent"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(language.t(u"meetings.title"));
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QLabel *title = ScreenStyle::label(this, ScreenStyle::TextRole::Headline, ScreenStyle::Tone::Primary, true);
    title->setText(language.t(system ? u"meetings.consentTitle" : u"meetings.captureMic"));
    QLabel *body = ScreenStyle::label(this, ScreenStyle::TextRole::Body);
    body->setWordWrap(true);
    body->setText(system ? language.t(u"meetings.consentBody")
                         : QStringLiteral("Murmela records microphone audio only after you press Start. Confirm that "
                                          "participants know the meeting is being recorded."));
    QLabel *hint = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    hint->setWordWrap(true);
    hint->setText(language.t(u"meetings.consentHelpHint"));
    column->addWidget(title);
    column->addWidget(body);
    column->addWidget(hint);
    auto *row = new QHBoxLayout;
    auto *decline = new QPushButton(language.t(u"meetings.consentDecline"), this);
    decline->setObjectName(QStringLiteral("meetings-consent-decline"));
    auto *accept = new QPushButton(language.t(u"meetings.consentAccept"), this);
    accept->setObjectName(QStringLiteral("meetings-consent-accept"));
    // Enter presses this button unless another button has the focus; Escape and closing the window
    // go through reject() and so count as declining.
    accept->setDefault(true);
    row->addWidget(decline);
    row->addStretch();
    row->addWidget(accept);
    column->addLayout(row);
    connect(decline, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace murmela

#include "moc_MeetingConsentSheet.cpp"
