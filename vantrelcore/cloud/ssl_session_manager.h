#pragma once
// The certificates a new node is launched with: a root CA made for the launch, a server
// certificate and key for the node's worker, and an application CA and user certificate the
// application presents. Real keys and X.509 certificates made with OpenSSL; the private key
// is handed only to the launch settings and never logged. Any thread.

#include <QByteArray>

namespace vantrelcore {

struct SSLPackage {
    QByteArray server_cert;
    QByteArray server_key;
    QByteArray app_ca_cert;
    QByteArray server_root_ca;
    QByteArray app_user_cert;
};

class SSLSessionManager {
public:
    // Throws VTLError when OpenSSL fails.
    SSLPackage get_final_package() const;
};

}  // namespace vantrelcore
