#pragma once
// TGetRecord: reads the reply of the password recovery.
#include <QString>

// Reads the raw reply of a request made outside the service client (a background poster's sRtn).
class TGetRecord {
  public:
    enum GetCmd {
        SendEmails, // reply of "SendEmail": the address the new password went to
    };

    // True on success with the result text in Error; false with the reason in Error. Never throws.
    bool Get(GetCmd fCmd, const QString &retStr, QString &Error) const;
};
