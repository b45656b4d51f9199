// The registry the About box reads to find the system information program.
//
// This platform has no registry, so its keys live in a system-wide settings file laid out
// like them, one section per key, one line per value:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools\MSINFO]
//   PATH=/usr/bin/hardinfo
#pragma once

#include <QString>

namespace zenk {

enum class KeyRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

inline constexpr char kSystemRegistryFile[] = "/etc/zenk/registry.ini";

class Registry {
public:
    virtual ~Registry() = default;
    // Reads a text value. True when it was read; otherwise KeyVal is "".
    virtual bool GetKeyValue(KeyRoot KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                             QString& KeyVal) = 0;
};

class RegistryFile : public Registry {
public:
    explicit RegistryFile(QString path = QString::fromLatin1(kSystemRegistryFile)) : path_(std::move(path)) {}
    bool GetKeyValue(KeyRoot KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                     QString& KeyVal) override;

private:
    QString path_;
};

}  // namespace zenk
