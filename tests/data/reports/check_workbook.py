#!/usr/bin/env python3
"""Reads a workbook as a spreadsheet program would and prints what it holds,
as JSON: the active sheet's cell values and every sheet's by its title (through openpyxl), the pictures of
its drawing (read from the package's parts, which openpyxl does not keep) and
every way in which the package breaks the packaging rules.

usage: check_workbook.py FILE.xlsx
Written for dashplay's tests; public domain."""
import json
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

CT = '{http://schemas.openxmlformats.org/package/2006/content-types}'
PR = '{http://schemas.openxmlformats.org/package/2006/relationships}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
XDR = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
S = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'


def rels_name(part):
    folder, name = posixpath.split(part)
    return posixpath.join(folder, '_rels', name + '.rels')


def resolve(source, target):
    if target.startswith('/'):
        return target[1:]
    return posixpath.normpath(posixpath.join(posixpath.dirname(source), target))


def relationships(z, part):
    name = rels_name(part) if part else '_rels/.rels'
    if name not in z.namelist():
        return {}
    out = {}
    for r in ET.fromstring(z.read(name)).iter(PR + 'Relationship'):
        if r.get('TargetMode') == 'External':
            continue
        out[r.get('Id')] = (r.get('Type').rsplit('/', 1)[-1], resolve(part, r.get('Target')))
    return out


def package_problems(z):
    problems = []
    names = set(z.namelist())
    types = ET.fromstring(z.read('[Content_Types].xml'))
    defaults = {d.get('Extension').lower() for d in types.iter(CT + 'Default')}
    overrides = {o.get('PartName')[1:] for o in types.iter(CT + 'Override')}
    for name in names:
        if name == '[Content_Types].xml' or name.endswith('/'):
            continue
        if name not in overrides and name.rsplit('.', 1)[-1].lower() not in defaults:
            problems.append('no content type: ' + name)
        if name.endswith('.xml') or name.endswith('.rels'):
            try:
                ET.fromstring(z.read(name))
            except ET.ParseError as e:
                problems.append('not well-formed: %s: %s' % (name, e))
    for o in overrides:
        if o not in names:
            problems.append('content type for a missing part: ' + o)
    for name in [''] + sorted(names):
        for rid, (kind, target) in relationships(z, name).items():
            if target not in names:
                problems.append('%s %s points to a missing part: %s' % (name or '/', rid, target))
    return problems


def active_sheet_part(z):
    book = [t for _, (k, t) in relationships(z, '').items() if k == 'officeDocument'][0]
    root = ET.fromstring(z.read(book))
    view = root.find(S + 'bookViews/' + S + 'workbookView')
    tab = int(view.get('activeTab', '0')) if view is not None else 0
    rid = root.findall(S + 'sheets/' + S + 'sheet')[tab].get(R + 'id')
    return relationships(z, book)[rid][1]


def pictures(z):
    sheet = active_sheet_part(z)
    drawing = ET.fromstring(z.read(sheet)).find(S + 'drawing')
    if drawing is None:
        return []
    sheet_rels = relationships(z, sheet)
    drawing_part = sheet_rels[drawing.get(R + 'id')][1]
    drawing_rels = relationships(z, drawing_part)
    out = []
    for anchor in ET.fromstring(z.read(drawing_part)):
        pic = anchor.find(XDR + 'pic')
        if pic is None:
            out.append({'kind': anchor.tag.split('}')[1], 'shape': True})
            continue
        start = anchor.find(XDR + 'from')
        ext = anchor.find(XDR + 'ext')
        blip = pic.find(XDR + 'blipFill/' + A + 'blip')
        media = drawing_rels[blip.get(R + 'embed')][1]
        data = z.read(media)
        out.append({
            'kind': anchor.tag.split('}')[1],
            'col': int(start.find(XDR + 'col').text), 'colOff': int(start.find(XDR + 'colOff').text),
            'row': int(start.find(XDR + 'row').text), 'rowOff': int(start.find(XDR + 'rowOff').text),
            'cx': int(ext.get('cx')) if ext is not None else None,
            'cy': int(ext.get('cy')) if ext is not None else None,
            'id': int(pic.find(XDR + 'nvPicPr/' + XDR + 'cNvPr').get('id')),
            'media': media, 'jpeg': data[:3] == b'\xff\xd8\xff', 'bytes': len(data),
        })
    return out


def main():
    path = sys.argv[1]
    with zipfile.ZipFile(path) as z:
        result = {'problems': package_problems(z), 'pictures': pictures(z), 'parts': sorted(z.namelist())}
    with open(path, 'rb') as f:  # by content: openpyxl judges a path by its extension
        book = openpyxl.load_workbook(f)
    sheet = book.active
    result['sheet'] = sheet.title
    result['cells'] = {c.coordinate: str(c.value) for row in sheet.iter_rows() for c in row if c.value is not None}
    result['merged'] = sorted(str(r) for r in sheet.merged_cells.ranges)
    result['sheets'] = {ws.title: {c.coordinate: str(c.value) for row in ws.iter_rows() for c in row
                                   if c.value is not None} for ws in book.worksheets}
    result['page'] = {'paperSize': str(sheet.page_setup.paperSize), 'orientation': sheet.page_setup.orientation,
                      'fitToWidth': str(sheet.page_setup.fitToWidth), 'printArea': str(sheet.print_area)}
    json.dump(result, sys.stdout, ensure_ascii=False, sort_keys=True)


if __name__ == '__main__':
    main()
