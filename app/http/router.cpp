#include "app/http/router.h"

namespace korvel::http {

void Router::add(QString method, QString path, Handler handler)
{
    routes_.push_back({std::move(method), std::move(path), false, std::move(handler)});
}

void Router::addAnyPath(QString method, Handler handler)
{
    routes_.push_back({std::move(method), QString(), true, std::move(handler)});
}

const Router::Route* Router::find_(const QString& method, const QString& path) const
{
    for (const Route& route : routes_) {
        if (route.method == method && (route.anyPath || route.path == path)) {
            return &route;
        }
    }
    return nullptr;
}

QCoro::Task<Response> Router::route(Request request) const
{
    const Route* match = find_(request.method, request.path);
    if (!match && request.method == u"HEAD") {
        match = find_(QStringLiteral("GET"), request.path);
    }
    if (!match) {
        co_return Response::text(QStringLiteral("Route not found"), 404);
    }
    // Copy the handler: the router may be gone by the time a long handler completes.
    const Handler handler = match->handler;
    Response response = co_await handler(std::move(request));
    co_return response;
}

} // namespace korvel::http
