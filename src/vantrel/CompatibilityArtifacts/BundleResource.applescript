-- Compiled into Artifacts/BundleResource.scptd, which carries BundledResource.txt among its resources.
set resourceFile to path to resource "BundledResource.txt"
set resourceContents to read resourceFile
return {resourceContents:resourceContents, scriptLocation:POSIX path of (path to me)}
