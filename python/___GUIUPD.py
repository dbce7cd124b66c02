# Generator of the screen module "___GUI.py": reads the current screen's file and writes one
# object per widget into the module that every started script imports. Importing this module
# generates the screen module once.
import json
import os
import keyword
import re
import tempfile

from ___COMM import createComm

# The widget kinds the screen module knows, with their attributes (name, type name).
WIDGET_KINDS = [
    ('PushButton', [('Text', 'str')]),
    ('ToolButton', [('Text', 'str')]),
    ('ProgressBar', [('Value', 'float')]),
    ('LineEdit', [('Text', 'str')]),
    ('Dial', [('Value', 'float')]),
    ('Slider', [('Value', 'float')]),
    ('CheckBox', [('CheckboxState', 'bool'), ('Text', 'str')]),
    ('Label', [('Text', 'str')]),
    ('OpenFileButton', [('Text', 'str')]),
    ('ToolButtonWithLed', [('LedState', 'bool'), ('LedInterval', 'int'), ('Text', 'str')]),
    ('ToolButtonWithProgress', [('Value', 'float'), ('Text', 'str')]),
    ('VerticalSlider', [('Value', 'float')]),
    ('HorizontalSlider', [('Value', 'float')]),
    ('DigitalIOControl', [('Text', 'str'), ('State', 'bool')]),
    ('AnalogIOControl', [('Text', 'str'), ('Value', 'float')]),
    ('CurrentGcodesWidget', []),
    ('MdiLineWidget', []),
    ('PythonConsole', []),
    ('GCodeList', []),
    ('SimGLWidget', []),
    ('OffsetTable', []),
    ('GroupBox', []),
    ('Frame', []),
    ('TabWidget', []),
    ('ScrollArea', []),
    ('Splitter', []),
]
KIND_NAMES = [kind for kind, _ in WIDGET_KINDS]

# A widget id becomes an attribute name of the generated module, so only plain identifiers are
# taken; anything else could change the code every script imports.
_ID_PATTERN = re.compile(r'[A-Za-z_][A-Za-z0-9_]*\Z')
_RESERVED_IDS = {'comm', 'getIds', 'createObjects', 'WidgetType', 'Widget'}


def isSafeWidgetId(widgetId):
    return (isinstance(widgetId, str) and _ID_PATTERN.match(widgetId) is not None
            and not keyword.iskeyword(widgetId) and widgetId not in _RESERVED_IDS)


def pyLiteral(text):
    # A JSON string with every non-ASCII character escaped is a valid Python literal as well.
    return json.dumps(text, ensure_ascii=True)


def getScriptsPath():
    return os.path.dirname(os.path.realpath(__file__))


def getScreenName(comm):
    return comm.sendAndWait('getScreenName:')


def getScreenGuiFilePath(comm):
    return getScriptsPath() + '/../../../screens/' + getScreenName(comm) + '/gui.hnscr'


def getWidgets(di, widgets):
    if 'typeStr' in di and 'id' in di:
        kind = str(di['typeStr']).strip().replace(' ', '')
        if kind in KIND_NAMES:
            widgets.append((kind, di['id']))
    for child in di.get('children', []):
        getWidgets(child, widgets)
    layout = di.get('layout')
    if isinstance(layout, dict) and 'children' in layout:
        for child in layout['children']:
            getWidgets(child, widgets)
    inner = di.get('widgets')
    if isinstance(inner, dict) and 'widgets' in inner:
        for child in inner['widgets']:
            getWidgets(child, widgets)


def getUserWidgets(comm):
    widgets = []
    path = getScreenGuiFilePath(comm)
    try:
        with open(path, encoding='utf-8') as f:
            document = json.load(f)
        getWidgets(document, widgets)
    except Exception:
        print("Can't open file: " + path)
    safe = []
    for kind, widgetId in widgets:
        if isSafeWidgetId(widgetId):
            safe.append((kind, widgetId))
        else:
            print('Screen widget skipped, its id is no plain name: ' + repr(widgetId))
    return safe


_CONVERSIONS = {'int': 'int(v)', 'float': 'float(v)', 'bool': 'bool(v)', 'str': 'v'}


def _fixedPart():
    lines = []
    add = lines.append
    add('from enum import Enum')
    add('')
    add('')
    add('class Gui:')
    add('  class WidgetType(Enum):')
    for number, kind in enumerate(KIND_NAMES):
        add('    ' + kind + ' = ' + str(number))
    add('')
    add('  def __init__(self, comm):')
    add('    self.comm = comm')
    add('    self.createObjects()')
    add('')
    add('  def getIds(self):')
    add("    ids = self.comm.sendAndWait('gui_getWidgetsId:')")
    add("    return ids.split(';') if ids else []")
    add('')
    add('  class Widget:')
    add('    def __init__(self, name, comm):')
    add('      self.name = name')
    add('      self.comm = comm')
    add('')
    add('    def setAttribute(self, attribName, value):')
    add("      self.comm.sendAndWait('gui_setAttribute:' + self.name + ':' + attribName + ':'"
        " + type(value).__name__ + ':' + str(value))")
    add('')
    add('    def getAttribute(self, attribName):')
    add("      reply = self.comm.sendAndWait('gui_getAttribute:' + self.name + ':' + attribName)")
    add("      if ':' not in reply:")
    add("        raise Exception('Attribute type error')")
    add("      typeName, v = reply.split(':', 1)")
    for typeName, conversion in _CONVERSIONS.items():
        add("      if typeName == '" + typeName + "':")
        add('        return ' + conversion)
    add("      raise Exception('Attribute type error')")
    for kind, attributes in WIDGET_KINDS:
        add('')
        add('  class ' + kind + '(Widget):')
        add('    def getAttributes(self):')
        add('      return [' + ', '.join("{'name': '" + n + "', 'type': '" + t + "'}" for n, t in attributes) + ']')
        add('')
        add('    def getType(self):')
        add('      return Gui.WidgetType.' + kind)
        for n, t in attributes:
            add('')
            add('    def set' + n + '(self, v):')
            add("      self.comm.sendAndWait('gui_setAttribute:' + self.name + ':" + n + ":" + t + ":' + str(v))")
        for n, t in attributes:
            add('')
            add('    def get' + n + '(self):')
            add("      v = ':'.join(self.comm.sendAndWait('gui_getAttribute:' + self.name + ':" + n + "').split(':')[1:])")
            add('      return ' + _CONVERSIONS[t])
    add('')
    return lines


def generateGui(comm):
    folder = getScriptsPath()
    path = os.path.join(folder, '___GUI.py')
    lines = _fixedPart()
    lines.append('  def createObjects( self ) :')
    widgets = getUserWidgets(comm)
    for kind, widgetId in widgets:
        lines.append('    self.' + widgetId + ' = Gui.' + kind + '(' + pyLiteral(widgetId) + ', self.comm)')
    if not widgets:
        lines.append('    pass')
    # Written aside and renamed over the old module, so an importing script never sees half a file.
    try:
        handle, temporary = tempfile.mkstemp(prefix='___GUI.', suffix='.tmp', dir=folder)
    except OSError:
        raise Exception("Can't open file" + path)
    try:
        with os.fdopen(handle, 'w', encoding='utf-8', newline='\n') as f:
            f.write('\n'.join(lines) + '\n')
        os.replace(temporary, path)
    except BaseException:
        try:
            os.remove(temporary)
        except OSError:
            pass
        raise


generateGui(createComm())
