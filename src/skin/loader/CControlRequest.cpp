/*
 * Passes a control maker's calls on to the loader that built the request, so makers reach its
 * skin, window and picture budget without the loader itself. The loader and the element are held
 * by reference, and LoadControl makes the request on its stack: it is good only while the maker
 * runs.
 */
#include "skin/loader/CControlRequest.h"

#include "skin/dialogs/CSkinDialog.h"
#include "skin/loader/CSkinLoader.h"
#include "skin/model/CSkin.h"

namespace skin
{

CControlRequest::CControlRequest(CSkinLoader &loader, CSkinElement &element, int kind, const QString &name,
                                 const QRect &rect, const QRect &parent)
    : m_loader(loader), m_element(element), m_kind(kind), m_name(name), m_rect(rect), m_parent(parent)
{
}

CSkin &CControlRequest::Skin() const
{
    return m_loader.m_skin;
}

CSkinDialog &CControlRequest::Window() const
{
    return m_loader.m_window;
}

CSkinDiagnostics *CControlRequest::Diagnostics() const
{
    return m_loader.m_diagnostics;
}

QWidget *CControlRequest::Create(const CControlArray::Factory &make, const CControlArray::Mover &move,
                                 bool showOnReuse) const
{
    // The kind picks the container, so a control of the same name in another kind's container is
    // not reused.
    return m_loader.m_skin.Model()
        .Controls(ContainerOfKind(m_kind))
        .Create(m_name, m_rect, &m_loader.m_window, make, nullptr, move, showOnReuse);
}

QImage CControlRequest::LoadBitmap(const CXmlNode &node, const QString &attribute, const QString &path) const
{
    return m_loader.LoadBitmap(node, attribute, path);
}

QString CControlRequest::PictureFile(const CXmlNode &node, const QString &attribute,
                                     const QString &path) const
{
    return m_loader.PictureFile(node, attribute, path);
}

void CControlRequest::Follow(const CSkinElement &element, const QRect &design,
                             std::function<void(const QRect &)> apply) const
{
    // The loader may hand the callback to the layout, which outlives this request: it must not
    // capture the request. The frame number the loader returns is dropped here.
    m_loader.Follow(element, design, std::move(apply));
}

void CControlRequest::Report(const CXmlNode &node, const QString &attribute, const QString &reason) const
{
    m_loader.Report(node, attribute, reason);
}

void CControlRequest::LoadPage(const CXmlNode &page, QWidget *sheet) const
{
    m_loader.LoadPage(page, sheet);
}

} // namespace skin
