#pragma once
// The machine's stable identity as the system keeps it (systemd's /etc/machine-id, or D-Bus's
// copy). Any thread. Virtual so that tests substitute a fixed id.
#include <QString>
#include <QStringList>

namespace desktop {

class MachineId {
public:
    // The files tried in order; the default is the system's two places.
    MachineId();
    explicit MachineId(QStringList files);
    virtual ~MachineId() = default;

    // 32 lower-case hexadecimal digits from the first file that holds such an id (surrounding
    // white space allowed, upper case accepted); empty when none does.
    virtual QString Id() const;

private:
    QStringList m_files;
};

}  // namespace desktop
