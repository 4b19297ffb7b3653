#pragma once
// The id the program gives the cloud for this machine (the REST client id, and through it the
// push id): the hardware address of the first network interface that is neither a loopback
// nor all zeros; on a machine without one, a locally administered unicast address derived from
// the machine id, so that machines never share an id. Pure functions; any thread.
#include <QByteArray>
#include <QList>
#include <QString>

namespace ClientId {

struct Interface {
    QString hardwareAddress;  // "AA:BB:CC:DD:EE:FF", may be empty
    bool loopback = false;
};

// The address as described above; empty when no interface qualifies and the machine id is empty.
QString Choose(const QList<Interface>& interfaces, const QByteArray& machineId);
// "XX:XX:XX:XX:XX:XX" from the first six bytes of SHA-256 of the machine id, with the locally
// administered bit set and the group bit clear; empty for an empty id.
QString FromMachineId(const QByteArray& machineId);
// The interfaces of this machine, in the system's order.
QList<Interface> SystemInterfaces();

}  // namespace ClientId
