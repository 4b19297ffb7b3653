#pragma once
// Base interface of every manager returned by ZRLogic::GetLogicMdl. The slot order of
// these six operations is fixed; each manager interface appends its own operations.
// Threads: Init/UnInit are called by the library (client's main thread); AddObserver,
// RemoveObserver: any thread, not from inside a callback of another thread's wait;
// SetString/GetString: client's GUI thread.
#include "IZRLogicObserver.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IZRLogic {
public:
    virtual int Init() = 0;
    virtual int UnInit() = 0;
    // 0, or -1 for a null observer. A pointer already present stays once.
    virtual int AddObserver(IZRLogicObserver* pObserver) = 0;
    // 0 (also when absent), or -1 for a null observer. When it returns, the observer is
    // not being called and will not be called again by this manager.
    virtual int RemoveObserver(IZRLogicObserver* pObserver) = 0;
    // Stores a copy of the value under the key; 0.
    virtual int SetString(const char* szKey, const char* szValue) = 0;
    // The stored text (valid until the key is set again or the manager goes), or the key
    // pointer itself when nothing is stored.
    virtual const char* GetString(const char* szKey) = 0;

protected:
    ~IZRLogic() = default;  // the library owns the managers; never deleted through this interface
};

}  // namespace ZRLogic
