#pragma once

#include "platform/cloud_account_client.h"

namespace zavoriz {

struct ZavorizConfig;

// The account client's settings of the app: the configured account-service address and key,
// and the session file under the user's application data folder (or the given one).
CloudAccountClient::Options accountClientOptions(const ZavorizConfig &config,
                                                 const QString &sessionFile = {});

} // namespace zavoriz
