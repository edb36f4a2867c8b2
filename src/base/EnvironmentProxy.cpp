#include "base/EnvironmentProxy.h"

#include "base/Logger.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString variable(const QProcessEnvironment& environment, const QString& name) {
    const QString lower = environment.value(name).trimmed();
    return lower.isEmpty() ? environment.value(name.toUpper()).trimmed() : lower;
}

// "host:port", "http://user:password@host:port", "socks5h://host"; the port defaults to 1080,
// as curl's does. A proxy Qt cannot speak is left out, with a line in the log.
QNetworkProxy proxyFrom(const QString& name, const QString& value) {
    if (value.isEmpty())
        return QNetworkProxy::NoProxy;
    const QUrl url(value.contains(QLatin1String("://")) ? value : QStringLiteral("http://") + value);
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
    if (scheme == QLatin1String("http"))
        type = QNetworkProxy::HttpProxy;
    else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        type = QNetworkProxy::Socks5Proxy;
    if (type == QNetworkProxy::NoProxy || url.host().isEmpty()) {
        loge(QStringLiteral("忽略无法使用的代理设置 ") + name + QLatin1Char('=') +
             url.toString(QUrl::RemoveUserInfo) + QStringLiteral("（支持 http:// 与 socks5://）"));
        return QNetworkProxy::NoProxy;
    }
    return QNetworkProxy(type, url.host(), quint16(url.port(1080)), url.userName(), url.password());
}

QString described(const QNetworkProxy& proxy) {
    return proxy.type() == QNetworkProxy::NoProxy
               ? QStringLiteral("直连")
               : proxy.hostName() + QLatin1Char(':') + QString::number(proxy.port());
}

} // namespace

EnvironmentProxy::EnvironmentProxy(const QProcessEnvironment& environment) {
    const QString all = variable(environment, QStringLiteral("all_proxy"));
    const QString https = variable(environment, QStringLiteral("https_proxy"));
    const QString http = variable(environment, QStringLiteral("http_proxy"));
    m_https = proxyFrom(https.isEmpty() ? QStringLiteral("all_proxy") : QStringLiteral("https_proxy"),
                        https.isEmpty() ? all : https);
    m_http = proxyFrom(http.isEmpty() ? QStringLiteral("all_proxy") : QStringLiteral("http_proxy"),
                       http.isEmpty() ? all : http);
    const QStringList entries = variable(environment, QStringLiteral("no_proxy"))
                                    .toLower()
                                    .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (QString entry : entries) {
        if (entry.startsWith(QLatin1String("*.")))
            entry.remove(0, 1);
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        m_noProxy.append(entry);
    }
    if (m_https.type() != QNetworkProxy::NoProxy || m_http.type() != QNetworkProxy::NoProxy)
        logi(QStringLiteral("网络代理: https → ") + described(m_https) + QStringLiteral(", http → ") +
             described(m_http) +
             (m_noProxy.isEmpty() ? QString() : QStringLiteral(", 不经代理: ") + m_noProxy.join(',')));
}

QList<QNetworkProxy> EnvironmentProxy::queryProxy(const QNetworkProxyQuery& query) {
    QUrl url = query.url();
    if (url.isEmpty()) { // a plain socket
        url.setScheme(query.protocolTag());
        url.setHost(query.peerHostName());
    }
    return {proxyFor(url)};
}

QNetworkProxy EnvironmentProxy::proxyFor(const QUrl& url) const {
    const QNetworkProxy& proxy =
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? m_https : m_http;
    if (proxy.type() == QNetworkProxy::NoProxy || bypasses(url.host().toLower()))
        return QNetworkProxy::NoProxy;
    return proxy;
}

bool EnvironmentProxy::bypasses(const QString& host) const {
    const QHostAddress address(host);
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
        address.isLoopback())
        return true;
    for (const QString& entry : m_noProxy) {
        if (entry == QLatin1String("*") || host == entry || host.endsWith(QLatin1Char('.') + entry))
            return true;
        // An address range, "10.0.0.0/8".
        const std::pair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
        if (!address.isNull() && subnet.second >= 0 && address.isInSubnet(subnet))
            return true;
    }
    return false;
}
