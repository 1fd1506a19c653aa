// The form-data key in the desktop's Secret Service (libsecret), with the key file as fallback.
#include "settings/HTMLFormData.h"

#include "RUV/RuvSysInfo.h"

#include <QRandomGenerator>

#include <libsecret/secret.h>

namespace {

const SecretSchema* KeySchema()
{
    static const SecretSchema Schema = {
        "org.quendrel.Wendlarix.FormData", SECRET_SCHEMA_NONE,
        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &Schema;
}

// Answers false when no Secret Service answers; Key is then left empty.
bool LookupKey(const QByteArray& User, QByteArray& Key)
{
    GError* Error = nullptr;
    gchar* Text = secret_password_lookup_sync(KeySchema(), nullptr, &Error, "user", User.constData(), nullptr);
    if (Error) {
        g_error_free(Error);
        return false;
    }
    if (Text) {
        Key = QByteArray::fromBase64(QByteArray(Text));
        secret_password_free(Text);
    }
    return true;
}

bool StoreKey(const QByteArray& User, const QByteArray& Key)
{
    GError* Error = nullptr;
    const QByteArray Text = Key.toBase64();
    const gboolean Ok = secret_password_store_sync(KeySchema(), SECRET_COLLECTION_DEFAULT, "Wendlarix form data key",
                                                   Text.constData(), nullptr, &Error, "user", User.constData(), nullptr);
    if (Error)
        g_error_free(Error);
    return Ok && !Error;
}

}  // namespace

QByteArray TDefaultFormDataKey::Key(bool Create)
{
    if (FCached.size() == 32)
        return FCached;
    // Without a session bus there is no Secret Service to ask (CI, a bare session).
    const bool HaveBus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray User = GetUserNameStr().toUtf8();
    QByteArray K;
    if (HaveBus && LookupKey(User, K)) {
        if (K.size() == 32)
            return FCached = K;
        // The Secret Service answers but holds no key: a key file made earlier stays in use.
        K = FFile.Key(false);
        if (K.isEmpty() && Create) {
            K = QByteArray(32, Qt::Uninitialized);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(K.data()), 8);
            if (!StoreKey(User, K))
                K = FFile.Key(true);
        }
    } else {
        K = FFile.Key(Create);
    }
    if (K.size() == 32)
        FCached = K;
    return K;
}
