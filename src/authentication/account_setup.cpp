/*
 * Fills the account client's options from the app's configuration; an empty session path falls
 * back to the client's own default file.
 */
#include "authentication/account_setup.h"

#include "platform/zavoriz_config.h"

namespace zavoriz {

CloudAccountClient::Options accountClientOptions(const ZavorizConfig &config, const QString &sessionFile)
{
    CloudAccountClient::Options options;
    options.serviceUrl = config.accountServiceUrl;
    options.serviceKey = config.accountServiceKey;
    options.sessionFile = sessionFile.isEmpty() ? CloudAccountClient::defaultSessionFile() : sessionFile;
    return options;
}

} // namespace zavoriz
