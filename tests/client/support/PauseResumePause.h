#pragma once
// What a person sees of a single player dialog whose owner plays a record: its pause button
// clicked three times (pause, resume, pause) as a person clicks it, each click checked on the
// button's look and tooltip, the record button (enabled only while playing at speed 1) and the
// play state the owner's engine keeps for the play. Playing again between the clicks is waited
// for as the engine reports it (a resumed stream may take a moment), never by a fixed sleep.
//
// Header only; GUI thread only.
#include <QString>
#include <QTest>
#include <QToolButton>

#include "Common/PlaybackWndInfo.h"
#include "Common/SinglePlayerDlg.h"
#include "Monitor/Playback/PlayBackFunction.h"

namespace player_checks {

// The play state the engine keeps for play `playId` (-4 when it keeps none).
inline int EngineState(PlayBackFunction* engine, int playId)
{
    PlaybackWndInfo_t info;
    return engine && engine->GetWndInfo(playId, info) == 0 ? info.iPlayState : PlaybackWndInfo_t::kStopped;
}

// Pause, resume, pause on a playing dialog; empty when every click did what its look promised,
// else what went wrong. The dialog is left paused.
inline QString PauseResumePause(SinglePlayerDlg* dialog, PlayBackFunction* engine, int playId)
{
    auto* pause = dialog->findChild<QToolButton*>(QStringLiteral("btnPause"));
    auto* record = dialog->findChild<QToolButton*>(QStringLiteral("btnRecord"));
    if (!pause || !record)
        return QStringLiteral("the dialog has no pause or record button");
    if (!dialog->IsPlaying() || EngineState(engine, playId) != PlaybackWndInfo_t::kPlaying)
        return QStringLiteral("the dialog does not play to begin with");
    const bool recordOffered = record->isEnabled();
    const char* steps[] = {"pause", "resume", "pause"};
    for (int i = 0; i < 3; ++i) {
        const bool playing = i == 1;
        QTest::mouseClick(pause, Qt::LeftButton);
        const int wanted = playing ? PlaybackWndInfo_t::kPlaying : PlaybackWndInfo_t::kPaused;
        // The engine and the dialog each reach the state (the dialog may hear of it after the
        // engine has it); both are waited for, within a bound a loaded machine does not reach.
        if (!QTest::qWaitFor([&] { return EngineState(engine, playId) == wanted && dialog->IsPlaying() == playing; },
                             120000))
            return QStringLiteral("%1 (click %2): the engine's play state is %3, the dialog playing %4")
                .arg(QLatin1String(steps[i]))
                .arg(i + 1)
                .arg(EngineState(engine, playId))
                .arg(dialog->IsPlaying());
        const QString tip = playing ? QStringLiteral("Pause") : QStringLiteral("Resume");
        const QString glyph(QChar(playing ? 0xE6B0 : 0xE6B3));
        if (dialog->IsPlaying() != playing || pause->toolTip() != tip || pause->text() != glyph)
            return QStringLiteral("%1 (click %2): the dialog shows \"%3\" (playing %4)")
                .arg(QLatin1String(steps[i]))
                .arg(i + 1)
                .arg(pause->toolTip())
                .arg(dialog->IsPlaying());
        if (record->isEnabled() != (playing && recordOffered))
            return QStringLiteral("%1 (click %2): the record button is %3")
                .arg(QLatin1String(steps[i]))
                .arg(i + 1)
                .arg(record->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    }
    return QString();
}

}  // namespace player_checks
