#pragma once

#include "support/LocalBackend.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

// REST calls to the local backend as a test's other partner would make them:
// sign-ups, pairing and rows written directly. A reply of 300 or more fails
// the test.
class BackendClient {
  public:
    struct User {
        QString id, token, refresh;
    };

    explicit BackendClient(QString address) : address_(std::move(address)) {}

    QJsonValue call(const User* user, const QByteArray& method, const QString& path,
                    const QJsonObject& body = {}) {
        QNetworkRequest request(QUrl(address_ + path));
        request.setRawHeader("apikey", kBackendKey.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        if (user) request.setRawHeader("Authorization", "Bearer " + user->token.toUtf8());
        QNetworkReply* reply =
            network_.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray text = reply->readAll();
        reply->deleteLater();
        EXPECT_LT(status, 300) << method.constData() << " " << path.toStdString() << ": "
                               << text.toStdString();
        // A bare value (a string, a number) parses only inside an array.
        return QJsonDocument::fromJson("[" + text + "]").array().at(0);
    }

    User signUp() {
        const QJsonObject o = call(nullptr, "POST", "/auth/v1/signup").toObject();
        return {o["user"].toObject()["id"].toString(), o["access_token"].toString(),
                o["refresh_token"].toString()};
    }

    // Pairs two users, "Ada" inviting and "Bora" joining; the couple's id,
    // empty when pairing failed.
    QString pair(const User& inviting, const User& joining) {
        const QString code =
            call(&inviting, "POST", "/rest/v1/rpc/create_couple", {{"p_name", "Ada"}}).toString();
        return call(&joining, "POST", "/rest/v1/rpc/join_couple",
                    {{"p_code", code}, {"p_name", "Bora"}})
            .toString();
    }

  private:
    QString address_;
    QNetworkAccessManager network_;
};
