#include "Common/TonePreview.h"

#include <QSound>
#include <utility>

namespace {
TonePreview::Maker& InstalledMaker()
{
    static TonePreview::Maker maker;
    return maker;
}
}  // namespace

TonePreview::TonePreview(const QString& strFile, QObject* parent) : QObject(parent), m_strFile(strFile) {}

TonePreview::~TonePreview() = default;

void TonePreview::Play()
{
    if (!m_pSound)
        m_pSound = new QSound(m_strFile, this);
    m_pSound->play();
}

void TonePreview::Stop()
{
    if (m_pSound)
        m_pSound->stop();
}

TonePreview* TonePreview::Create(const QString& strFile, QObject* parent)
{
    const Maker& maker = InstalledMaker();
    return maker ? maker(strFile, parent) : new TonePreview(strFile, parent);
}

TonePreview::Maker TonePreview::Install(Maker maker)
{
    return std::exchange(InstalledMaker(), std::move(maker));
}
