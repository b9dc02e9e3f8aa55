/*
 * Drives the storage routes of a running server over HTTP: who may write, read and delete an
 * object, which names, sizes and content types are taken, and how much a pair may keep. Each test
 * makes new pairs and puts its objects under their coupleId, so tests that share a server keep out
 * of each other's way. The fixture's helpers build ordinary requests, while rawRequest() and
 * rawExchange() handle the bytes themselves where the exact headers matter. Refusals are often
 * checked twice, by their status and by reading back what is stored.
 */
#include "BackendHarness.h"

#include <QDir>
#include <QDirIterator>
#include <QTcpSocket>
#include <QUrl>

using namespace backendtest;

namespace {

// Builds the storage requests on the client and server() of BackendFixture. The helpers return the
// Reply without asserting anything, so tests can use them for refusals as well as successes.
class BackendStorage : public BackendFixture {
  protected:
    // The name goes into the path as given, so callers put the coupleId folder in front
    // themselves. The type sent is image/jpeg whatever the name ends in, so a test about types has
    // to build its own request.
    Reply upload(const User& user, const QString& name, const QByteArray& bytes, bool upsert = true,
                 const QString& bucket = "surprises") {
        Headers headers{{"apikey", kKey.toUtf8()},
                        {"Authorization", "Bearer " + user.access.toUtf8()},
                        {"Content-Type", "image/jpeg"}};
        // With upsert off the header is left out, not sent as false, so the server's behaviour
        // without it is what gets tested.
        if (upsert) headers.append(qMakePair(QByteArray("x-upsert"), QByteArray("true")));
        return client.send("POST", "/storage/v1/object/" + bucket + "/" + name, bytes, headers);
    }
    Reply download(const User& user, const QString& name, const QString& bucket = "surprises") {
        return client.call(user, "GET", "/storage/v1/object/authenticated/" + bucket + "/" + name);
    }
    // All names travel in one request. The array in the reply lists what was deleted, so it is
    // empty when nothing was found.
    Reply remove(const User& user, const QStringList& names) {
        return client.call(user, "DELETE", "/storage/v1/object/surprises",
                           QJsonObject{{"prefixes", QJsonArray::fromStringList(names)}});
    }
    // Every file under the data folder, to prove nothing was written elsewhere.
    QStringList files() {
        QStringList all;
        // Hidden makes the search enter folders whose names begin with a dot, such as
        // objects/.staging. A file left there would otherwise go unseen.
        QDirIterator it(server().dataDir(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The database is left out together with side files such as backend.sqlite-wal, which
            // can come and go without any object being written.
            if (!path.contains("backend.sqlite")) all.append(path);
        }
        // The iterator promises no order, so sorting is what makes two snapshots comparable.
        all.sort();
        return all;
    }
};

// Sends one request as bytes and returns the answer's head and body as they
// came, to see headers exactly as written.
QByteArray rawExchange(const QString& address, const QByteArray& request) {
    const QUrl url(address);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(kWaitMs)) return {};
    socket.write(request);
    QByteArray answer;
    waitUntil([&] {
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        const qsizetype at = answer.toLower().indexOf("content-length:");
        // Until both the end of the head and a length have arrived, only a closed connection ends
        // the wait. An answer without Content-Length finishes this way too.
        if (end < 0 || at < 0) return socket.state() != QAbstractSocket::ConnectedState;
        return answer.size() >=
               end + 4 +
                   answer.mid(at + 15, answer.indexOf("\r\n", at) - at - 15).trimmed().toInt();
    });
    return answer;
}

// extraHeaders goes in unchanged, so each line in it must bring its own line break; the break
// added after it then closes the head. With no extra headers and no body, the request ends with
// "Content-Length: 0" and a blank line. Content-Length is counted from the body, so the two agree.
QByteArray rawRequest(const QByteArray& method, const QString& path, const User& user,
                      const QByteArray& extraHeaders, const QByteArray& body = {}) {
    return method + ' ' + path.toUtf8() +
           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\napikey: " + kKey.toUtf8() +
           "\r\nAuthorization: Bearer " + user.access.toUtf8() +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
           "\r\n" + body;
}

class BackendStorageQuota : public BackendStorage {
  protected:
    // GoogleTest calls this once before the first test of the suite, so its tests run against a
    // server that allows 100000 bytes. A separate class keeps that small quota away from the other
    // tests, one of which stores 15 MiB.
    static void SetUpTestSuite() { startServer({"--storage-quota", "100000"}); }
};

}  // namespace

TEST_F(BackendStorage, AnAttachmentCanBeFetchedOnceByThePartner) {
    const Pair pair = client.pair();
    const QString name = pair.coupleId + "/5B0E2C1A-0000-4000-8000-00000000000A.jpg";
    // The length is spelled out because the data contains a zero byte: 4 bytes, 19 characters of
    // text and 3 more bytes make 26. Without it, the array would end before the zero, at 23.
    const QByteArray photo("\xff\xd8\xff\xe0 not really a jpeg \x00\x01\x02", 26);
    const Reply stored = upload(pair.creator, name, photo);
    ASSERT_EQ(stored.status, 200) << stored.body.constData();
    EXPECT_EQ(stored.object().value("Key").toString(), "surprises/" + name);

    const Reply fetched = download(pair.joiner, name);
    ASSERT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, photo);
    EXPECT_EQ(fetched.contentType, "image/jpeg");

    // The partner deletes here, not the uploader, so the right to remove an object belongs to both
    // of the pair.
    const Reply removed = remove(pair.joiner, {name});
    ASSERT_EQ(removed.status, 200);
    EXPECT_EQ(removed.array().size(), 1);
    EXPECT_EQ(download(pair.joiner, name).status, 404);
    EXPECT_EQ(download(pair.creator, name).status, 404);
    EXPECT_EQ(remove(pair.joiner, {name}).array().size(), 0);  // a second delete finds nothing
}

TEST_F(BackendStorage, UpsertDecidesWhetherAnObjectIsReplaced) {
    const Pair pair = client.pair();
    const QString name = pair.coupleId + "/a.m4a";
    ASSERT_EQ(upload(pair.creator, name, "first", false).status, 200);
    EXPECT_EQ(upload(pair.creator, name, "second", false).status, 409);
    // Read back because a 409 alone would not show that the first content survived.
    EXPECT_EQ(download(pair.joiner, name).body, "first");
    ASSERT_EQ(upload(pair.creator, name, "third", true).status, 200);
    EXPECT_EQ(download(pair.joiner, name).body, "third");
}

TEST_F(BackendStorage, OnlyThePairTouchesItsObjects) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    const User loner = client.signUp();
    const QString name = pair.coupleId + "/x.jpg";
    ASSERT_EQ(upload(pair.creator, name, "secret").status, 200);

    // One stranger belongs to another pair and one to no pair at all, since the two could be told
    // apart by different checks.
    for (const User& stranger : {other.creator, loner}) {
        EXPECT_EQ(download(stranger, name).status, 403);
        EXPECT_EQ(upload(stranger, name, "overwritten").status, 403);
        EXPECT_EQ(upload(stranger, pair.coupleId + "/new.jpg", "planted").status, 403);
        // One foreign name refuses the whole deletion, own ones included.
        EXPECT_EQ(remove(stranger, {other.coupleId + "/y.jpg", name}).status, 403);
    }
    // A refusal could still come after the write, so both the existing name and the new one are
    // read back.
    EXPECT_EQ(download(pair.joiner, name).body, "secret");
    EXPECT_EQ(download(pair.joiner, pair.coupleId + "/new.jpg").status, 404);
    // Nobody writes character sheets but the server.
    EXPECT_EQ(
        upload(pair.creator, pair.creator.id + "/c/sheet1.png", "x", true, "characters").status,
        403);
    // The folder is the user's own and upsert is on, so the unknown bucket is what causes the 404.
    EXPECT_EQ(upload(pair.creator, pair.coupleId + "/x.jpg", "x", true, "elsewhere").status, 404);
}

TEST_F(BackendStorage, ObjectNamesAreCheckedBeforeAnythingIsWritten) {
    const Pair pair = client.pair();
    const QStringList before = files();
    const QString p = pair.coupleId;
    struct Row {
        const char* name;
        QString object;
    };
    // In the encoded rows %2E%2E stands for "..", %0A for a line feed and %5C for a backslash, so
    // a check made only before decoding would miss them.
    const QList<Row> rows{
        {"parent segment", p + "/../escape.jpg"},
        {"encoded parent segment", p + "/%2E%2E/escape.jpg"},
        {"deep escape", p + "/../../../../escape.jpg"},
        {"empty segment", p + "//x.jpg"},
        {"trailing slash", p + "/x/"},
        {"dot segment", p + "/./x.jpg"},
        {"folder only", p},
        {"control character", p + "/x%0Ay.jpg"},
        {"backslash", p + "/..%5C..%5Cx.jpg"},
    };
    const Headers headers{{"apikey", kKey.toUtf8()},
                          {"Authorization", "Bearer " + pair.creator.access.toUtf8()},
                          {"x-upsert", "true"}};
    for (const Row& row : rows) {
        const QByteArray target = "/storage/v1/object/surprises/" + row.object.toUtf8();
        // These targets have to reach the server as written. If the client resolved ".." or
        // escaped the percent signs, the rows would no longer test what their names say.
        const Reply reply = client.sendRaw("POST", target, "data", headers);
        // Either code will do: a name may be refused as malformed, or as lying outside the pair's
        // folder.
        EXPECT_TRUE(reply.status == 400 || reply.status == 403) << row.name << ": " << reply.status;
        EXPECT_FALSE(reply.message().isEmpty()) << row.name;
        // Reading takes the same names as writing and has to refuse them too. A 404 would not
        // pass, as it would mean the name had been looked up.
        const Reply fetched = client.sendRaw(
            "GET", "/storage/v1/object/authenticated/surprises/" + row.object.toUtf8(), {},
            headers);
        EXPECT_TRUE(fetched.status == 400 || fetched.status == 403)
            << row.name << ": " << fetched.status;
    }
    // Joined into one string so that a failure prints the paths themselves.
    EXPECT_EQ(files().join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_FALSE(QFile::exists(server().dataDir() + "/objects/escape.jpg"));
    // Deletion takes its names from the JSON body and not from the URL, so they need a check there
    // as well.
    EXPECT_EQ(remove(pair.creator, {p + "/../x"}).status, 400);
}

TEST_F(BackendStorage, BodiesBeyondTheLimitAreRefusedNotTruncated) {
    const Pair pair = client.pair();
    const QString name = pair.coupleId + "/big.jpg";
    // Exactly 15 MiB, or 15728640 bytes, is the largest body accepted. The single "b" added below
    // is enough for a 413.
    const QByteArray justRight(15 * 1024 * 1024, 'a');
    ASSERT_EQ(upload(pair.creator, name, justRight).status, 200);
    EXPECT_EQ(download(pair.joiner, name).body.size(), justRight.size());

    const Reply tooBig = upload(pair.creator, name, justRight + "b");
    EXPECT_EQ(tooBig.status, 413);
    EXPECT_FALSE(tooBig.message().isEmpty());
    EXPECT_EQ(download(pair.joiner, name).body.size(), justRight.size());  // the old object stays
}

TEST_F(BackendStorage, NamesThatCannotBeFilesAreRefused) {
    const Pair pair = client.pair();
    const QString p = pair.coupleId;
    // These two objects make dir a folder and f2.jpg a file, which the 409 rows then run into.
    ASSERT_EQ(upload(pair.creator, p + "/dir/f.jpg", "in a folder").status, 200);
    ASSERT_EQ(upload(pair.creator, p + "/f2.jpg", "a file").status, 200);
    struct Row {
        const char* name;
        QString object;
        int status;
    };
    // The limit is 255 bytes a segment, not characters. U+015F takes two bytes in UTF-8, so 128 of
    // them make 256 and are refused, while 251 letters and ".jpg" make exactly 255 and pass.
    const QList<Row> rows{
        {"segment of 300 letters", p + "/" + QString(300, 'a') + ".jpg", 400},
        {"segment of 256 bytes in two-byte letters", p + "/" + QString(128, QChar(0x15F)), 400},
        {"segment of 255 bytes", p + "/" + QString(251, 'b') + ".jpg", 200},
        {"file where a folder is", p + "/dir", 409},
        {"folder inside a file", p + "/f2.jpg/sub", 409},
        {"deeper inside a file", p + "/f2.jpg/sub/x.jpg", 409},
    };
    for (const Row& row : rows) {
        const Reply reply = upload(pair.creator, row.object, "x");
        EXPECT_EQ(reply.status, row.status) << row.name << ": " << reply.body.constData();
        if (row.status != 200) {
            EXPECT_FALSE(reply.message().isEmpty()) << row.name;
        }
    }
    // The refused uploads must not have replaced or removed what they collided with.
    EXPECT_EQ(download(pair.joiner, p + "/dir/f.jpg").body, "in a folder");
    EXPECT_EQ(download(pair.joiner, p + "/f2.jpg").body, "a file");

    // A folder whose objects are all gone takes a file of its name.
    ASSERT_EQ(remove(pair.creator, {p + "/dir/f.jpg"}).status, 200);
    EXPECT_EQ(upload(pair.creator, p + "/dir", "now a file").status, 200);
    EXPECT_EQ(download(pair.joiner, p + "/dir").body, "now a file");
}

TEST_F(BackendStorage, TheBarePathServesObjectsAsTheAuthenticatedOneDoes) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    const QString name = pair.coupleId + "/voice.m4a";
    ASSERT_EQ(upload(pair.creator, name, "voice").status, 200);
    // Called directly because download() uses the authenticated path. The bare path still needs
    // the user's token and applies the same rule about pairs, as the 403 below shows.
    const Reply bare = client.call(pair.joiner, "GET", "/storage/v1/object/surprises/" + name);
    EXPECT_EQ(bare.status, 200);
    EXPECT_EQ(bare.body, "voice");
    EXPECT_EQ(client.call(other.joiner, "GET", "/storage/v1/object/surprises/" + name).status, 403);
    EXPECT_EQ(
        client.call(pair.joiner, "GET", "/storage/v1/object/surprises/" + pair.coupleId + "/none")
            .status,
        404);
}

TEST_F(BackendStorage, StoredContentTypesAreBareTypesAndInjectNothing) {
    const Pair pair = client.pair();
    const struct {
        const char* name;
        QByteArray given;
        QByteArray served;
    } rows[] = {
        {"plain", "image/jpeg", "image/jpeg"},
        {"parameters dropped", "audio/mp4; codecs=mp4a", "audio/mp4"},
        {"no subtype", "image", "application/octet-stream"},
        {"spaces inside", "image/ jpeg", "application/octet-stream"},
        {"bare carriage return", "text/plain\rX-Injected: yes", "application/octet-stream"},
        {"quote", "text/\"x\"", "application/octet-stream"},
    };
    for (const auto& row : rows) {
        // The given type contains slashes, spaces and even a carriage return, so a hash of it
        // stands in the name to keep the rows' objects apart.
        const QString name = pair.coupleId + "/typed-" + QString::number(qHash(row.given));
        // Sent as raw bytes so that the carriage return and the quotes reach the server unaltered.
        const QByteArray stored = rawExchange(
            client.address(),
            rawRequest("POST", "/storage/v1/object/surprises/" + name, pair.creator,
                       "x-upsert: true\r\nContent-Type: " + row.given + "\r\n", "data"));
        if (!stored.startsWith("HTTP/1.1 200")) {
            // Refusing such a head outright is as good as storing it clean.
            EXPECT_TRUE(stored.startsWith("HTTP/1.1 400"))
                << row.name << ": " << stored.constData();
            continue;
        }
        const QByteArray fetched =
            rawExchange(client.address(),
                        rawRequest("GET", "/storage/v1/object/authenticated/surprises/" + name,
                                   pair.joiner, {}));
        // Cut before the blank line, so the checks look at headers only and not at the stored
        // content.
        const QByteArray head = fetched.left(fetched.indexOf("\r\n\r\n"));
        EXPECT_FALSE(head.contains("X-Injected")) << row.name << ": " << head.constData();
        // Looks for a carriage return directly before an X, with no line feed between them, which
        // some readers would take for a new header.
        EXPECT_FALSE(head.contains('\r' + QByteArray("X"))) << row.name;
        // The line breaks on both sides make this a match of the whole value: "audio/mp4;
        // codecs=mp4a" would not pass for "audio/mp4".
        EXPECT_TRUE(head.contains("\r\nContent-Type: " + row.served + "\r\n"))
            << row.name << ": " << head.constData();
    }
}

TEST_F(BackendStorageQuota, APairsAttachmentsShareAQuota) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    const QByteArray part(40000, 'q');
    ASSERT_EQ(upload(pair.creator, pair.coupleId + "/a", part).status, 200);
    ASSERT_EQ(upload(pair.joiner, pair.coupleId + "/b", part).status, 200);
    // Two parts make 80000 bytes and a third would make 120000, over the 100000 allowed. The parts
    // came from both partners, so the sum is kept for the pair and not for each user.
    const Reply full = upload(pair.creator, pair.coupleId + "/c", part);
    EXPECT_EQ(full.status, 413);
    // A body over the size limit gives 413 as well, so the message is what tells a full quota
    // apart.
    EXPECT_TRUE(full.message().contains("storage is full")) << full.body.constData();
    EXPECT_EQ(download(pair.joiner, pair.coupleId + "/c").status, 404);
    // Replacing an object counts its new size only; another pair has its own room.
    EXPECT_EQ(upload(pair.creator, pair.coupleId + "/b", part).status, 200);
    EXPECT_EQ(upload(other.creator, other.coupleId + "/a", part + part).status, 200);
    // What the partner fetched and deleted is room again.
    ASSERT_EQ(remove(pair.joiner, {pair.coupleId + "/a"}).status, 200);
    // The same upload that was refused above now fits: 80000 less the deleted 40000, plus 40000,
    // is 80000 again.
    EXPECT_EQ(upload(pair.creator, pair.coupleId + "/c", part).status, 200);
}
