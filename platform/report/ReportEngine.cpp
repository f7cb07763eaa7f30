/*
 * Keeps what a preparation needs (template, datasets, connections, scope, layout cache and
 * page-start callback) and hands it all to a new detail::Preparation on every prepare() call,
 * returning its result.
 */
#include "platform/report/ReportEngine.h"

#include "platform/report/ReportPreparation.h"
#include "platform/script/Scope.h"

namespace platform::report {

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

void ReportEngine::setTemplate(const Template& t, const QString& fileName)
{
    m_template = t;
    m_fileName = fileName;
}

void ReportEngine::addDataSet(ReportDataSet* dataSet)
{
    // Null and already added datasets are ignored, so each appears once.
    if (dataSet && !m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void ReportEngine::removeDataSet(ReportDataSet* dataSet)
{
    m_dataSets.removeAll(dataSet);
}

PreparedReport ReportEngine::prepare()
{
    return prepare(PageHandler());
}

PreparedReport ReportEngine::prepare(const PageHandler& handler)
{
    const script::Scope* scope = m_scope;
    if (!scope) {
        // The fallback scope is built on first need and reused by later calls.
        if (!m_ownScope)
            m_ownScope = std::make_unique<script::Scope>(true);
        scope = m_ownScope.get();
    }
    TextLayoutCache& cache = m_cache ? *m_cache : TextLayoutCache::shared();
    detail::Preparation p(m_template, m_fileName, m_dataSets, m_connection, m_programConnection, *scope, cache);
    p.m_handler = handler;
    p.m_pageStart = m_pageStart;
    return p.run();
}

} // namespace platform::report
