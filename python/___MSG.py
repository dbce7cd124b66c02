# Simple message boxes for user scripts.
import os as kestrinOs
import platform as kestrinPlatform

try:
    from tkinter import messagebox as kestrinMessageBox
    from tkinter import Tk as kestrinTk
except ImportError:  # an interpreter without Tk: the boxes report it when used
    kestrinMessageBox = None
    kestrinTk = None


class Msg:
    def _root(self):
        if kestrinTk is None:
            raise RuntimeError('The Tk toolkit of this Python interpreter is not available')
        root = kestrinTk()
        root.withdraw()
        root.attributes('-topmost', True)
        if kestrinPlatform.system() == 'Darwin':
            kestrinOs.system('/usr/bin/osascript -e \'tell app "Finder" to set frontmost of process "Python" to true\'')
        return root

    def _show(self, function, txt, head):
        root = self._root()
        # Where Tk draws the box itself (X11), the box is a window of its own, not the withdrawn
        # root: it keeps in front of the program's windows only when it is marked so itself, once
        # it exists (the first turn of its event loop).
        def keepInFront():
            for name in root.tk.splitlist(root.tk.call('winfo', 'children', '.')):
                if root.tk.call('winfo', 'toplevel', name) == name:
                    root.tk.call('wm', 'attributes', name, '-topmost', 1)
        root.after(0, keepInFront)
        try:
            return function(head, txt, parent=root)
        finally:
            root.destroy()

    def info(self, txt, head="Info"):
        self._show(kestrinMessageBox.showinfo, txt, head)

    def wrn(self, txt, head="Warning"):
        self._show(kestrinMessageBox.showwarning, txt, head)

    def err(self, txt, head="Error"):
        self._show(kestrinMessageBox.showerror, txt, head)

    def askYesNo(self, txt, head="ask"):
        return bool(self._show(kestrinMessageBox.askyesno, txt, head))

    def askOkCancel(self, txt, head="ask"):
        return bool(self._show(kestrinMessageBox.askokcancel, txt, head))

    def askRetryCancel(self, txt, head="ask"):
        return bool(self._show(kestrinMessageBox.askretrycancel, txt, head))
