/*
 * Checks how a connectionRequest line is split and validated, and how such a line is masked before
 * it is traced. Parsing happens in the ConnectionRequestMessage constructor, which throws a
 * TextException for a refused line, so reasonOf turns that outcome into a string that can be
 * compared. The redaction cases call redactedScriptMessage on plain text and build no message
 * object.
 */
#include "config/textexception.h"
#include "scripting/connectionrequestmessage.h"
#include "scripting/scripttrace.h"

#include <gtest/gtest.h>

namespace {

// Gives the exception's text when construction throws and a null string when it succeeds, so an
// empty result means the request was accepted.
QString reasonOf(const QString &text)
{
    try {
        ConnectionRequestMessage request(text);
    } catch (const TextException &e) {
        return e.text();
    }
    return QString();
}

} // namespace

TEST(ConnectionRequest, ParsesTheFiveFields)
{
    const ConnectionRequestMessage plain(QStringLiteral("connectionRequest:1:0:externalProgram 0:"));
    EXPECT_EQ(plain.commInstance, 1);
    EXPECT_EQ(plain.appNr, 0);
    EXPECT_EQ(plain.startSource, ActSource(ActSourceType::externalProgram, 0));
    EXPECT_TRUE(plain.password.isEmpty());
    EXPECT_EQ(plain.requestParts.size(), 5);

    // The ä separates UTF-8 from Latin-1: the UTF-8 bytes 70 C3 A4 73 73 encode to "cMOkc3M=", and
    // the parser has to undo both steps.
    const QString password = QStringLiteral("p\u00e4ss");
    const ConnectionRequestMessage withPassword(QStringLiteral("connectionRequest:2:1001:scriptsEditorRunButton 0:")
                                                + QString::fromLatin1(password.toUtf8().toBase64()));
    EXPECT_EQ(withPassword.commInstance, 2);
    EXPECT_EQ(withPassword.appNr, 1001);
    EXPECT_EQ(withPassword.startSource, ActSource(ActSourceType::scriptsEditorRunButton, 0));
    EXPECT_EQ(withPassword.password, password);
}

TEST(ConnectionRequest, RefusesMalformedRequestsWithTheirReason)
{
    // The first two rows miss the five parts by one each way: without the final colon there are
    // four, with a second one six. 99999999999 is all digits but does not fit a 32-bit int.
    const struct
    {
        const char *text;
        const char *reason;
    } cases[] = {
            {"connectionRequest:1:0:none 0", "Not proper parts count"},
            {"connectionRequest:1:0:none 0::", "Not proper parts count"},
            {"ConnectionRequest:1:0:none 0:", "Not proper text"},
            {"connectionRequest:0:0:none 0:", "Not proper comm instances number"},
            {"connectionRequest:x:0:none 0:", "Not proper comm instances number"},
            {"connectionRequest:+1:0:none 0:", "Not proper comm instances number"},
            {"connectionRequest: 1:0:none 0:", "Not proper comm instances number"},
            {"connectionRequest::0:none 0:", "Not proper comm instances number"},
            {"connectionRequest:1:-1:none 0:", "Not proper app number"},
            {"connectionRequest:1:2x:none 0:", "Not proper app number"},
            {"connectionRequest:1:99999999999:none 0:", "Not proper app number"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reasonOf(QString::fromLatin1(c.text)), QString::fromLatin1(c.reason)) << c.text;
    // The same shape with valid fields passes, so each refusal above comes from the altered field.
    EXPECT_TRUE(reasonOf(QStringLiteral("connectionRequest:1:0:none 0:")).isEmpty());
}

TEST(ConnectionRequest, UnreadableStartSourceIsNone)
{
    // A bad start source does not refuse the request, unlike a bad number: the constructor returns
    // and the source falls back to none. The doubled space in "python  1" is enough for that.
    for (const char *source : {"python", "python x", "python  1", "python 1 2", ""}) {
        const ConnectionRequestMessage request(QStringLiteral("connectionRequest:1:0:%1:").arg(QLatin1String(source)));
        EXPECT_EQ(request.startSource, ActSource(ActSourceType::none, 0)) << source;
    }
}

TEST(ConnectionRequest, TracesHideThePassword)
{
    const QString secret = QString::fromLatin1(QByteArray("secret").toBase64());
    const QString traced = redactedScriptMessage(QStringLiteral("connectionRequest:1:0:none 0:") + secret);
    EXPECT_FALSE(traced.contains(secret));
    EXPECT_TRUE(traced.startsWith(QStringLiteral("connectionRequest:1:0:none 0:")));
    // Extra colons cannot smuggle part of the password past the redaction.
    EXPECT_FALSE(redactedScriptMessage(QStringLiteral("connectionRequest:1:0:none 0:ab:") + secret).contains(secret));
    // A message of another kind comes back unchanged.
    EXPECT_EQ(redactedScriptMessage(QStringLiteral("getFRO:")), QStringLiteral("getFRO:"));
}
