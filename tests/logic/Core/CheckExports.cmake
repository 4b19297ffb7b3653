# Checks the dynamic symbol table of libZRLogic.so: the names the client program uses are
# exported, the library's internals are not.
# cmake -DLIB=<path of libZRLogic.so> -DNM=<nm> -P CheckExports.cmake
if(NOT LIB OR NOT NM)
  message(FATAL_ERROR "LIB and NM must be given")
endif()
execute_process(COMMAND ${NM} -D --defined-only -C ${LIB}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIB}")
endif()
set(symbols "\n${symbols}\n")

set(required
    " ZRLogic::ZRLogic::Instance()\n"
    " ZRLogic::ZRLogic::UnInstance()\n"
    " ZRLogic::ZRLogic::Init(ZRLogic::LogicParam_t) const\n"
    " ZRLogic::ZRLogic::UnInit() const\n"
    " ZRLogic::ZRLogic::GetLogicMdl(int) const\n"
    " ZRLogic::ZRLogic::SetCurUserDataDir("
    " ZRLogic::ZRLogic::SetCurCorpId("
    " ZRLogic::ZRLogic::SetCurAppId("
    " ZRLogic::ZRLogic::PrepareMedia() const\n"
    " ZRLogic::ZRLogic::operator=(ZRLogic::ZRLogic const&)\n"
    " ZRLogic::IZRLogicObserver::IZRLogicObserver()\n"
    " ZRLogic::IZRLogicObserver::IZRLogicObserver(ZRLogic::IZRLogicObserver const&)\n"
    " ZRLogic::IZRLogicObserver::operator=(ZRLogic::IZRLogicObserver const&)\n"
    " ZRLogic::ZRLogicEvent::ZRLogicEvent(int)\n"
    " ZRLogic::ZRLogicEvent::ZRLogicEvent(ZRLogic::ZRLogicEvent const&)\n"
    " ZRLogic::ZRLogicParvixEvent::ZRLogicParvixEvent(int)\n"
    " typeinfo for ZRLogic::IZRLogicObserver\n")
set(forbidden
    "ZRLogic::ZRLogicImpl::"
    "for ZRLogic::ZRLogicImpl\n"
    "ZRLogic::ZRLogicBase<"
    "ZRLogic::NotifyWindow"
    "ZRLogic::UserManager::" "for ZRLogic::UserManager\n"
    "ZRLogic::DeviceManager::" "for ZRLogic::DeviceManager\n"
    "ZRLogic::RecordManager::" "for ZRLogic::RecordManager\n"
    "ZRLogic::AlarmManager::" "for ZRLogic::AlarmManager\n"
    "ZRLogic::PushManager::" "for ZRLogic::PushManager\n"
    "ZRLogic::VideoPlayer::" "for ZRLogic::VideoPlayer\n"
    "ZRLogic::MonitorManager::" "for ZRLogic::MonitorManager\n")

set(failed FALSE)
foreach(name IN LISTS required)
  string(FIND "${symbols}" "${name}" pos)
  if(pos EQUAL -1)
    string(STRIP "${name}" shown)
    message(SEND_ERROR "not exported: ${shown}")
    set(failed TRUE)
  endif()
endforeach()
foreach(name IN LISTS forbidden)
  string(FIND "${symbols}" "${name}" pos)
  if(NOT pos EQUAL -1)
    string(STRIP "${name}" shown)
    message(SEND_ERROR "exported but internal: ${shown}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "export check of ${LIB} failed")
endif()
message(STATUS "export check of ${LIB} passed")
