// What the client trusts on an HTTPS backend.
#include "CloudHarness.h"

#include "cloud/CloudSessionKeeper.h"
#include "support/TestCertificates.h"

#include <QTemporaryDir>

using namespace cloudtest;

// One backend per certificate; the client trusts the system store or, when
// given, only the pinned file. Every refused certificate is reported in the
// program's own words.
TEST(CloudTls, OnlyACertificateTheClientTrustsOpensASession) {
    QTemporaryDir certs;
    QTemporaryDir stranger;  // an authority the client was never told of
    ASSERT_TRUE(testcerts::make(certs.path(), "good", "127.0.0.1"));
    ASSERT_TRUE(testcerts::make(certs.path(), "elsewhere", "10.9.9.9"));
    ASSERT_TRUE(testcerts::make(certs.path(), "expired", "127.0.0.1", -1));
    ASSERT_TRUE(testcerts::make(stranger.path(), "good", "127.0.0.1"));
    const QString pinned = certs.filePath("ca.pem");
    const QString empty = certs.filePath("empty.pem");
    QFile(empty).open(QIODevice::WriteOnly);

    struct Row {
        const char* name;
        QString certDir;
        const char* cert;
        QString pinned;
        bool opens;
    } rows[] = {
        {"pinned authority", certs.path(), "good", pinned, true},
        {"system store only", certs.path(), "good", "", false},
        {"pinned, certificate for another host", certs.path(), "elsewhere", pinned, false},
        {"pinned, expired", certs.path(), "expired", pinned, false},
        {"pinned, other authority", stranger.path(), "good", pinned, false},
        {"pinned file without certificates", certs.path(), "good", empty, false},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LocalBackend server({"--tls-cert", row.certDir + "/" + row.cert + ".pem", "--tls-key",
                             row.certDir + "/" + row.cert + ".key"});
        ASSERT_TRUE(server.start());
        QTemporaryDir folder;
        CloudSessionKeeper keeper(CloudBackend{server.address(), kKey, row.pinned},
                                  CloudProfile{QStringLiteral("tls%1.").arg(++run), folder.path()});
        keeper.load();
        const CloudResult<void> opened = await(keeper.ensure());
        EXPECT_EQ(opened.ok(), row.opens);
        if (!opened.ok()) {
            EXPECT_EQ(opened.error().kind(), CloudError::Kind::certificate);
            EXPECT_EQ(opened.error().description(), CloudConfig::certificateRefused());
        }
    }
}
