/*
 * Answers the program's device look-ups from maps that the test fills through AddChannel and
 * SetRights, while the mode and sound setters store values for their getters. Each manager call is
 * recorded first and takes m_mutex afterwards, so the lock is not held while the core records.
 * Searches walk m_channels in ascending id order, which decides the match that counts as first.
 */
#include "FakeDeviceManager.h"

namespace {

// Key of the per-channel settings: serial "A1" with channel 3 gives "A1/3". A null serial counts
// as empty, so setter and getter still meet on the same key.
std::string ChannelKey(const char* dev, int ch)
{
    return std::string(dev ? dev : "") + "/" + std::to_string(ch);
}

}  // namespace

void FakeDeviceManager::AddChannel(const ZRLogic::ChannelInfo_t& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[info.iUniqueID] = info;
}

// Replaces the whole text for that department. The channel need not have been added:
// HasChannelRight sees the rights anyway, while GetRealChannelList lists only added channels.
void FakeDeviceManager::SetRights(int64_t iChnlUID, int64_t iGroupUID, const std::string& rights)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rights[iChnlUID][iGroupUID] = rights;
}

// Unlike GetLoginMode, this leaves no journal entry and reports an unset serial as such instead of
// giving a default.
std::pair<std::string, bool> FakeDeviceManager::StoredLoginMode(const std::string& serial) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_loginModes.find(serial);
    return it == m_loginModes.end() ? std::make_pair(std::string(), false) : it->second;
}

// Lists a channel when it is online and at least one department's text contains "Real". With "Ptz"
// in one department and "Real,Ptz" in another it is listed once. Ids are appended, so what the
// caller's list already holds stays.
int FakeDeviceManager::GetRealChannelList(std::vector<int64_t>* pList)
{
    Sync("GetRealChannelList", fake::Args(pList), 0);
    if (!pList)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& c : m_channels) {
        auto rights = m_rights.find(c.first);
        bool real = false;
        if (rights != m_rights.end()) {
            for (const auto& r : rights->second)
                real = real || r.second.find("Real") != std::string::npos;
        }
        if (c.second.bOnline && real)
            pList->push_back(c.first);
    }
    return 0;
}

// On -1 the caller's structure is left untouched.
int FakeDeviceManager::GetChannelInfo(int64_t iChnlUID, ZRLogic::ChannelInfo_t* pInfo)
{
    m_core.Record("GetChannelInfo", fake::Args(iChnlUID), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(iChnlUID);
    if (it == m_channels.end() || !pInfo)
        return -1;
    *pInfo = it->second;
    return 0;
}

// A null serial, a null number or the number -1 matches everything. Without pList the search ends
// at the first match. With pList it goes on, and pOut, if given too, is overwritten each time and
// ends with the last match. When nothing matches, both outputs stay as they were.
void FakeDeviceManager::FindChannel(ZRLogic::ChannelInfo_t* pOut, std::vector<ZRLogic::ChannelInfo_t>* pList,
                                    const char* szDeviceId, int* pChannelId)
{
    m_core.Record("FindChannel", fake::Args(szDeviceId, pChannelId ? *pChannelId : -1), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& c : m_channels) {
        const bool serialMatches = !szDeviceId || c.second.strDeviceId == szDeviceId;
        const bool numberMatches = !pChannelId || *pChannelId == -1 || c.second.iChannelId == *pChannelId;
        if (!serialMatches || !numberMatches)
            continue;
        if (pOut)
            *pOut = c.second;
        if (!pList)
            return;
        pList->push_back(c.second);
    }
}

// Here a null serial matches nothing, unlike in FindChannel. Channel number -1 takes the device's
// channel with the lowest id.
int64_t FakeDeviceManager::GetChannelUID(const char* szDeviceId, int iChannelId)
{
    m_core.Record("GetChannelUID", fake::Args(szDeviceId, iChannelId), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& c : m_channels) {
        if (szDeviceId && c.second.strDeviceId == szDeviceId && (iChannelId == -1 || c.second.iChannelId == iChannelId))
            return c.first;
    }
    return -1;
}

// Group -1 accepts the right from any department. The right is searched for as a substring of the
// rights text.
bool FakeDeviceManager::HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight)
{
    m_core.Record("HasChannelRight", fake::Args(iGroupUID, iChnlUID, strRight), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto rights = m_rights.find(iChnlUID);
    if (rights == m_rights.end())
        return false;
    for (const auto& r : rights->second) {
        if ((iGroupUID == -1 || r.first == iGroupUID) && r.second.find(strRight) != std::string::npos)
            return true;
    }
    return false;
}

// The mode is kept per channel, so the device's first channel answers for the whole device; -1
// means the serial has no channel here.
int FakeDeviceManager::GetDeviceEncryptMode(const char* szDeviceId)
{
    m_core.Record("GetDeviceEncryptMode", fake::Args(szDeviceId), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& c : m_channels) {
        if (szDeviceId && c.second.strDeviceId == szDeviceId)
            return c.second.iEncryptMode;
    }
    return -1;
}

void FakeDeviceManager::SetStreamMode(const char* dev, int ch, int mode)
{
    m_core.Record("SetStreamMode", fake::Args(dev, ch, mode), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streamModes[ChannelKey(dev, ch)] = mode;
}

int FakeDeviceManager::GetStreamMode(const char* dev, int ch)
{
    m_core.Record("GetStreamMode", fake::Args(dev, ch), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_streamModes.find(ChannelKey(dev, ch));
    // A channel whose mode was not set reads as 0.
    return it == m_streamModes.end() ? 0 : it->second;
}

void FakeDeviceManager::SetPlaybackSound(const char* dev, int ch, bool on)
{
    m_core.Record("SetPlaybackSound", fake::Args(dev, ch, on), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playbackSound[ChannelKey(dev, ch)] = on;
}

bool FakeDeviceManager::GetPlaybackSound(const char* dev, int ch)
{
    m_core.Record("GetPlaybackSound", fake::Args(dev, ch), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_playbackSound.find(ChannelKey(dev, ch));
    return it != m_playbackSound.end() && it->second;
}

void FakeDeviceManager::SetLoginMode(const char* szDeviceId, const char* szMode, bool bVisible)
{
    m_core.Record("SetLoginMode", fake::Args(szDeviceId, szMode, bVisible), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loginModes[szDeviceId ? szDeviceId : ""] = std::make_pair(std::string(szMode ? szMode : ""), bVisible);
}

// A serial without a stored mode reads as "safe" and not visible. Either output may be null.
void FakeDeviceManager::GetLoginMode(const char* szDeviceId, std::string* pMode, bool* pVisible)
{
    m_core.Record("GetLoginMode", fake::Args(szDeviceId), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_loginModes.find(szDeviceId ? szDeviceId : "");
    if (pMode)
        *pMode = it == m_loginModes.end() ? std::string("safe") : it->second.first;
    if (pVisible)
        *pVisible = it != m_loginModes.end() && it->second.second;
}
