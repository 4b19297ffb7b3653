#pragma once
// The members every event class declares besides its own fields, written once:
//  - kTypeId, the class's type id (the message type that makes it);
//  - the default constructor (passes kTypeId to the base; the own fields take the defaults
//    written beside them);
//  - copy constructor, copy assignment and the virtual destructor.
// The macro ends in "public:", so the own fields that follow it are public, in declared order.
// Usage:
//   class ZRLOGIC_API SomeEvent : public ZRLogicEvent {
//       ZRLOGIC_EVENT_MEMBERS(SomeEvent, 1234)
//       int64_t iChnlUID = -1;
//   };
#include "ZRLogicEvent.h"

#define ZRLOGIC_EVENT_MEMBERS(Class, TypeId) \
public:                                      \
    static constexpr int kTypeId = TypeId;   \
    Class();                                 \
    Class(const Class& other);               \
    Class& operator=(const Class& other);    \
    ~Class() override;                       \
                                             \
public:

// In a source file: the four members of a class whose own fields are all values, copied
// member-wise. Use: ZRLOGIC_EVENT_DEFINE(SomeEvent, ZRLogicEvent);
#define ZRLOGIC_EVENT_DEFINE(Class, Base)                  \
    Class::Class() : Base(kTypeId) {}                      \
    Class::Class(const Class& other) = default;            \
    Class& Class::operator=(const Class& other) = default; \
    Class::~Class() = default
