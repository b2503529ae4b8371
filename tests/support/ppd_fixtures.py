"""Small but real PPDs for the tests: what CUPS needs to list a driver and print with it."""

import gzip

HEADER = b'*PPD-Adobe: "4.3"\n'


def ppd(model, page_size=b"A4", extra=b""):
    """A complete PPD for a printer of that model name."""
    model = model.encode() if isinstance(model, str) else model
    return (HEADER +
            b'*FormatVersion: "4.3"\n'
            b'*FileVersion: "1.0"\n'
            b'*LanguageVersion: English\n'
            b'*LanguageEncoding: ISOLatin1\n'
            b'*PCFileName: "TEST.PPD"\n'
            b'*Manufacturer: "Example Printworks"\n'
            b'*Product: "(' + model + b')"\n'
            b'*ModelName: "' + model + b'"\n'
            b'*ShortNickName: "' + model + b'"\n'
            b'*NickName: "' + model + b', 1.0"\n'
            b'*PSVersion: "(3010.000) 0"\n'
            b'*LanguageLevel: "3"\n'
            b'*ColorDevice: False\n'
            b'*DefaultColorSpace: Gray\n'
            b'*OpenUI *PageSize/Media Size: PickOne\n'
            b'*OrderDependency: 10 AnySetup *PageSize\n'
            b'*DefaultPageSize: ' + page_size + b'\n'
            b'*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"\n'
            b'*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"\n'
            b'*CloseUI: *PageSize\n'
            b'*OpenUI *PageRegion: PickOne\n'
            b'*OrderDependency: 10 AnySetup *PageRegion\n'
            b'*DefaultPageRegion: ' + page_size + b'\n'
            b'*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"\n'
            b'*PageRegion Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"\n'
            b'*CloseUI: *PageRegion\n'
            b'*DefaultImageableArea: ' + page_size + b'\n'
            b'*ImageableArea A4/A4: "12 12 583 830"\n'
            b'*ImageableArea Letter/US Letter: "12 12 600 780"\n'
            b'*DefaultPaperDimension: ' + page_size + b'\n'
            b'*PaperDimension A4/A4: "595 842"\n'
            b'*PaperDimension Letter/US Letter: "612 792"\n'
            b'*DefaultResolution: 600dpi\n'
            + extra +
            b'*% End of ' + model + b'\n')


def cut_before_page_sizes(model):
    """The same PPD cut short where its page sizes begin, as a bad disc leaves it."""
    whole = ppd(model)
    return whole[:whole.index(b"*OpenUI *PageSize")]


HTML_PAGE = (b"<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
             b"<body><h1>Not Found</h1></body></html>\n")


def gz(content, mtime=0):
    """Gzip as driver packages ship it; another mtime gives other bytes, the same content."""
    return gzip.compress(content, mtime=mtime)


def bomb(size=65 << 20):
    """A small .ppd.gz that decompresses to more than the 64 MiB a PPD may hold."""
    return gzip.compress(HEADER + b"\0" * size, compresslevel=9, mtime=0)
